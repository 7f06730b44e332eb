// The controller program in its own namespace, a LAN peer in another: the
// server's announcements and commands, discovery and IP setting, and the
// linked PC's heartbeat, on the wire.
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "tests/support/net_pair.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;
const std::string kId = "2812345678";
const char* const kGroup = "231.10.5.84";

// Builds one LAN frame: 0x68, the length low byte first, 0x68 again, the command, ten id bytes,
// the payload, a sum and 0x03. The frame is 17 bytes longer than its payload, which is where the
// "+ 17" in the tests' size checks comes from.
Bytes frame(uint8_t cmd, const Bytes& payload, const std::string& id = kId)
{
    // The length counts the command, the ten id bytes, the payload and the sum, so a 146-byte
    // payload gives 158 in a frame of 163 bytes.
    const size_t n = payload.size() + 12;
    Bytes f = {0x68, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0x68, cmd};
    // The id field is fixed at ten bytes: a shorter id is filled up with zeros, a longer one is
    // cut.
    for (size_t i = 0; i < 10; ++i) f.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
    f.insert(f.end(), payload.begin(), payload.end());
    // The sum runs from the command to the last payload byte. It is taken before it is appended,
    // so f.size() - 4 leaves out just the four header bytes.
    f.push_back(LanSum(f.data() + 4, f.size() - 4));
    f.push_back(0x03);
    return f;
}

// Payload numbers go high byte first: 0x0A000005 becomes 10, 0, 0, 5. The settings file uses
// words() instead, which keeps the host's order.
Bytes be32(uint32_t v)
{
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// A text field of exactly 16 bytes, zero-filled; text of 16 bytes or more fills it without a
// terminator.
Bytes field(const std::string& s)
{
    Bytes b(16, 0);
    memcpy(b.data(), s.data(), std::min<size_t>(s.size(), 16));
    return b;
}

// Raw host-order words as the netcfg file holds them; four of them give the 16 bytes that the
// tests compare with netcfg().
std::string words(std::initializer_list<uint32_t> w)
{
    std::string s;
    for (uint32_t v : w) s.append(reinterpret_cast<const char*>(&v), 4);
    return s;
}

// Each test calls start() first: it forks the controller and moves the test itself into the peer's
// namespace. A socket belongs to the namespace it was created in, so sock(), ask() and announce()
// are of use only after that.
class LanNsE2eTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        ASSERT_TRUE(net_.ok());
        const std::string src = getenv("CC_SOURCE_DIR") != nullptr ? getenv("CC_SOURCE_DIR") : ".";
        bin_ =
            std::string(getenv("CC_BINARY_DIR") != nullptr ? getenv("CC_BINARY_DIR") : ".") + "/bin/central_controller";
        ASSERT_EQ(system(("bash " + src + "/scripts/make_board_root.sh " + root_.path() + " >/dev/null").c_str()), 0);
        root_.write("/opt/smp86xx/devid", kId);
        // crypt_r keeps its state in the caller's crypt_data, which has to be zeroed before the
        // first call. The two-character salt selects the traditional DES hash.
        crypt_data cd{};
        root_.write("/opt/smp86xx/usr/etc/boa/www.passwd", std::string("admin:") + crypt_r("s3cret", "xy", &cd) + "\n");
        pclink_cfg_file("10.0.0.20", 1);
    }
    void TearDown() override
    {
        stop();
        net_.leave();
    }
    void pclink_cfg_file(const std::string& ip, uint8_t linkage)
    {
        // A record of 65 bytes: the address as text in the first 64, padded with zeros, and the
        // linkage flag in the last.
        std::string rec(65, '\0');
        memcpy(&rec[0], ip.data(), ip.size());
        rec[64] = static_cast<char>(linkage);
        root_.write("/opt/smp86xx/pclinkcfg", rec);
    }
    // Starts the controller with the server word of the network settings.
    void start(uint32_t serverWord)
    {
        root_.write("/opt/smp86xx/netcfg", words({0x0A000005, 0xFFFFFF00, 0x0A0000FE, serverWord}));
        out_ = root_.at("/controller.out");
        pid_ = fork();
        if (pid_ == 0) {
            // Truncated on each start, and both stdout and stderr go here, so output() shows the
            // messages of this run alone.
            int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            setenv("BOARD_ROOT", root_.path().c_str(), 1);
            // "ip netns exec" replaces itself with the program, so pid_ is the controller's own
            // pid and the SIGKILL in stop() reaches it.
            execlp("ip", "ip", "netns", "exec", net_.ctl().c_str(), bin_.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit keeps the child from running the test program's
            // exit handlers and flushing its copied buffers.
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
        // Has to come before wait_ready(), which opens the first sockets.
        ASSERT_TRUE(net_.enter_peer());
        ASSERT_TRUE(wait_ready()) << output();
    }
    void stop()
    {
        // Makes a second stop, or one without a start, harmless: kill() with pid -1 would signal
        // every process it may reach.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string output() { return root_.read("/controller.out"); }
    std::string netcfg() { return root_.read("/opt/smp86xx/netcfg"); }
    int reboots()
    {
        std::istringstream in(root_.read("/run/actions.log"));
        int n = 0;
        // Adds 1 for each line that is exactly "reboot"; other logged actions do not count.
        for (std::string l; std::getline(in, l);) n += l == "reboot";
        return n;
    }
    // The fixture owns the socket and closes it at the end of the test, so callers must not close
    // it.
    int sock(const std::string& addr, uint16_t port, const char* group = nullptr)
    {
        int fd = NetPair::udp_socket(addr, port, group);
        socks_.push_back(fd);
        return fd;
    }
    // Discovery answers once both receive tasks run.
    bool wait_ready()
    {
        int tx = sock("10.0.0.9", 0);
        int rx = sock("", 7806, kGroup);
        return wait_until(
            [&] {
                // Sent anew on each try, since a datagram that arrives before the controller
                // listens is lost. The 200 ms receive paces the loop, hence no extra pause.
                NetPair::send_to(tx, kGroup, 7805, frame(0x81, {}));
                return NetPair::recv_from(rx, 200).size() == 163;
            },
            kWaitLimit, std::chrono::milliseconds(0));
    }
    // A command to 8205 from addr; the reply heard at replyAddr:8206.
    Bytes ask(const std::string& from, uint8_t cmd, const Bytes& payload, const std::string& replyAddr,
              int waitMs = kWaitLimit.count())
    {
        // Closed after, so that the next ask's socket is the one answered.
        int rx = NetPair::udp_socket(replyAddr, 8206, nullptr);
        // Opened after the reply socket, which is thus already bound when the command goes out.
        // Port 0 lets the system pick the source port.
        int tx = NetPair::udp_socket(from, 0, nullptr);
        NetPair::send_to(tx, "10.0.0.5", 8205, frame(cmd, payload));
        Bytes got = NetPair::recv_from(rx, waitMs);
        close(tx);
        close(rx);
        return got;
    }
    // The port-8205 receiver has handled every datagram sent before: the
    // name map it answers to the server comes after them.
    bool handled() { return ask("10.0.0.9", 0x8B, be32(1), "10.0.0.1").size() == 328 + 17; }
    void announce(const std::string& from)
    {
        // The frame has an empty payload, so the source address bound here is the one thing that
        // tells the server's address.
        int tx = sock(from, 0);
        NetPair::send_to(tx, kGroup, 7805, frame(0x20, {}));
    }
    ~LanNsE2eTest() override
    {
        for (int fd : socks_) close(fd);
    }

    NetPair net_;
    TempBoardRoot root_;
    std::string bin_;
    std::string out_;
    // -1 while no controller runs.
    pid_t pid_ = -1;
    std::vector<int> socks_;
};

TEST_F(LanNsE2eTest, SearchModeLearnsTheAnnouncingServer)
{
    start(0);
    bool answered = false;
    // The upkeep drops a server that is not online, so learn and ask at once.
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!answered && std::chrono::steady_clock::now() < end) {
        announce("10.0.0.1");
        // The announcement and the question go to different ports, so nothing orders them; the
        // pause gives the announcement a head start.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answered = ask("10.0.0.9", 0x8B, be32(1), "10.0.0.1", 1000).size() == 328 + 17;
    }
    EXPECT_TRUE(answered);
    EXPECT_NE(output().find("server ip is 0xa000001"), std::string::npos) << output();
}

TEST_F(LanNsE2eTest, FixedServerCommandsDiscoveryAndIpSetting)
{
    start(0x0A000001);
    // Discovery on the group: 146-byte payload with address, mask, gateway and MAC.
    {
        int tx = sock("10.0.0.9", 0);
        int rx = sock("", 7806, kGroup);
        NetPair::send_to(tx, kGroup, 7805, frame(0x81, {}));
        Bytes got = NetPair::recv_from(rx, kWaitLimit.count());
        ASSERT_EQ(got.size(), 163u);
        EXPECT_EQ(got[4], 0x82);
        EXPECT_EQ(ValidateData(got.data(), got.size()), 158);
        // The payload starts at byte 15. Its last 18 bytes, from offset 128, are address, mask and
        // gateway of 4 bytes each and the 6-byte MAC.
        EXPECT_EQ(Bytes(got.begin() + 15 + 128, got.begin() + 15 + 146),
                  Bytes({10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 254, 2, 0, 0, 0, 1, 0}));
    }
    // 139 type 1: the name map at the server; another server's announcement
    // changes nothing in fixed mode.
    announce("10.0.0.2");
    Bytes info = ask("10.0.0.9", 0x8B, be32(1), "10.0.0.1");
    ASSERT_EQ(info.size(), 328u + 17);
    // The type 1 comes back, followed by 0x140 = 320, the bytes that remain of the 328 after these
    // two words.
    EXPECT_EQ(Bytes(info.begin() + 15, info.begin() + 23), Bytes({0, 0, 0, 1, 0, 0, 1, 0x40}));
    EXPECT_TRUE(ask("10.0.0.9", 0x8B, be32(1), "10.0.0.2", 500).empty());

    // 63 from the server: a gateway outside the subnet is refused, one inside stored.
    const std::string before = netcfg();
    // Command 63 has no answer.
    ask("10.0.0.1", 0x3F, {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 2, 1}, "10.0.0.1", 0);
    // Without this barrier the unchanged settings would prove nothing, as the command might still
    // be waiting.
    ASSERT_TRUE(handled());
    EXPECT_EQ(netcfg(), before);
    EXPECT_EQ(reboots(), 0);
    ask("10.0.0.1", 0x3F, {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1}, "10.0.0.1", 0);
    ASSERT_TRUE(handled());
    EXPECT_EQ(netcfg(), words({0xC0A80132, 0xFFFFFF00, 0xC0A80101, 0x0A000001}));
    EXPECT_TRUE(wait_until([&] { return reboots() == 1; }));

    // 131: wrong user or password answers 1 and changes nothing; the right ones 0.
    auto ip_cfg = [&](const std::string& user, const std::string& pass, uint32_t ip) {
        int tx = sock("10.0.0.9", 0);
        int rx = sock("", 7806, kGroup);
        Bytes p = field(user);
        Bytes pw = field(pass);
        p.insert(p.end(), pw.begin(), pw.end());
        // The gateway is host 1 of the new address's /24: 0x0A000032 gives 0x0A000001. With the
        // two text fields the payload is 44 bytes.
        for (uint32_t w : {ip, 0xFFFFFF00u, (ip & 0xFFFFFF00u) | 1}) {
            Bytes b = be32(w);
            p.insert(p.end(), b.begin(), b.end());
        }
        NetPair::send_to(tx, kGroup, 7805, frame(0x83, p));
        // Other frames may arrive on the group, so they are skipped until an 0x84 frame with a
        // one-byte payload (18 bytes) comes; -1 means silence.
        for (;;) {
            Bytes got = NetPair::recv_from(rx, kWaitLimit.count());
            if (got.empty()) return -1;
            if (got.size() == 18 && got[4] == 0x84) return static_cast<int>(got[15]);
        }
    };
    const std::string stored = netcfg();
    EXPECT_EQ(ip_cfg("admin", "wrong", 0x0A000032), 1);
    EXPECT_EQ(ip_cfg("Admin", "s3cret", 0x0A000032), 1);
    EXPECT_EQ(netcfg(), stored);
    EXPECT_EQ(reboots(), 1);
    EXPECT_EQ(ip_cfg("admin", "s3cret", 0x0A000032), 0);
    EXPECT_EQ(netcfg(), words({0x0A000032, 0xFFFFFF00, 0x0A000001, 0x0A000001}));
    // The reboot follows the answer after a second.
    EXPECT_TRUE(wait_until([&] { return reboots() == 2; }));
}

TEST_F(LanNsE2eTest, HeartbeatGoesToTheLinkedPcEverySecond)
{
    start(0x0A000001);
    // The address that SetUp wrote into the linkage record.
    int pc = sock("10.0.0.20", 8206);
    std::vector<std::chrono::steady_clock::time_point> at;
    Bytes first;
    // Four heartbeats give three gaps to measure.
    while (at.size() < 4) {
        Bytes hb = NetPair::recv_from(pc, kWaitLimit.count());
        ASSERT_EQ(hb.size(), 8u + 17) << output();
        EXPECT_EQ(hb[4], 0xF0);
        EXPECT_EQ(hb[15 + 7], 2) << "the room is off";
        if (first.empty()) first = hb;
        EXPECT_EQ(Bytes(hb.begin() + 15, hb.begin() + 19), Bytes(first.begin() + 15, first.begin() + 19));
        at.push_back(std::chrono::steady_clock::now());
    }
    for (size_t i = 1; i < at.size(); ++i) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - at[i - 1]).count();
        // Half a second of slack either way absorbs scheduling delays, yet a skipped or doubled
        // beat still fails.
        EXPECT_GT(ms, 500);
        EXPECT_LT(ms, 1500);
    }
}

TEST_F(LanNsE2eTest, DiscoverySearchIsAnsweredToThePeersPort1900)
{
    start(0x0A000001);
    // Searches leave from another socket with a port of its own, so hearing the answer here shows
    // that it goes to port 1900 and not to the port the search came from.
    int rx = sock("10.0.0.9", 1900);
    int tx = sock("10.0.0.9", 0);
    const std::string search = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.251:1900\r\nST: tarvo:all\r\n\r\n";
    std::string got;
    ASSERT_TRUE(wait_until(
        [&] {
            NetPair::send_to(tx, "239.255.255.251", 1900, Bytes(search.begin(), search.end()));
            Bytes b = NetPair::recv_from(rx, 500);
            got.assign(b.begin(), b.end());
            return !got.empty();
        },
        kWaitLimit, std::chrono::milliseconds(0)))
        << output();
    // rfind with position 0 tests for a prefix, so the device name after "DEV_NAME:" is left open.
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\nCACHE-CONTROL:max-age=120\r\nDATE:\r\nEXT:\r\nLOCATION:10.0.0.5:5678\r\n"
                        "SERVER:OS/version product/version\r\nST:tarvo:all\r\nUSN:devId:2812345678::tarvo:vt-xx\r\n"
                        "DEV_NAME:",
                        0),
              0u)
        << got;
}

}  // namespace
