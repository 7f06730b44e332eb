// The server's signed upgrade against a LAN peer that keeps starting port-8207
// downloads of an unsigned package: the real controller, mosquitto, lighttpd
// serving the container, and the peer, in a network namespace of the test's
// own. The signed package is installed every time, the peer's never.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/e2e/mqtt/controller_room.h"
#include "tests/support/lan_frames.h"
#include "tests/support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Fixed because the channel command names it: 50000 is 0xC350 and travels as C3 50.
constexpr uint16_t kPeerPort = 50000;

std::string source_dir()
{
    return getenv("CC_SOURCE_DIR") != nullptr ? getenv("CC_SOURCE_DIR") : ".";
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    // The stream is a temporary, closed at the end of this statement, so chmod acts on the
    // finished file.
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

Bytes frame(uint8_t cmd, const Bytes& payload)
{
    return lan_frame_to(kDevId, cmd, payload);
}

Bytes self_data(const Bytes& d)
{
    return p2p_self_data_to(kDevId, d);
}

// A service PC on the LAN: every interval it opens the channel to the box,
// starts a download of pkg and sends it whole with the end command, without
// waiting; it counts the start answers.
class Peer {
   public:
    Peer(const std::string& pkg, int intervalMs) : pkg_(pkg), interval_(intervalMs)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kPeerPort);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // Started in the body, after every member is initialised and the socket is bound, because
        // run() uses them at once.
        thread_ = std::thread([this] { run(); });
    }
    ~Peer()
    {
        // The order matters: the thread uses fd_ until it is joined, so the socket is closed last.
        // Joining can take up to one interval, as run() looks at stop_ only between rounds.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int accepted() const { return accepted_; }
    int refused() const { return refused_; }

   private:
    void send(const Bytes& f)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(LAN_P2P_PORT);
        to.sin_addr.s_addr = htonl(0x0A000005);
        sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    void run()
    {
        const uint32_t len = static_cast<uint32_t>(pkg_.size());
        // The first byte is the low eight bits of the count that follows it, 6 + len; the length
        // itself comes again as 16 bits at the end of the header. For 300 bytes these are 0x32 and
        // 01 2C.
        Bytes chunk = {static_cast<uint8_t>(6 + len), 0x22, 0x81, 0, 0, static_cast<uint8_t>(len >> 8),
                       static_cast<uint8_t>(len)};
        chunk.insert(chunk.end(), pkg_.begin(), pkg_.end());
        while (!stop_) {
            send(frame(0xA1, {0xFE, 0x01, kPeerPort >> 8, kPeerPort & 0xFF}));
            // The leading 9 counts the bytes after it; the package length stands among them as
            // four bytes, high byte first.
            send(self_data({9, 0x22, 0x80, 16, static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                            static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0, 0}));
            send(self_data(chunk));
            send(self_data({2, 0x22, 0x82}));
            // Reading the answers doubles as the pause between rounds.
            drain(interval_);
        }
    }
    // Reads answers for ms; a start answer is 03 A2 80 result.
    void drain(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            pollfd p = {fd_, POLLIN, 0};
            // Returns when the interval is over; the time left is worked out anew after each
            // datagram, so many answers do not lengthen the round.
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return;
            uint8_t buf[2048];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // 24 bytes are the 17 of the frame plus a payload of 7. Three payload bytes come
            // before the answer, which therefore starts at 15 + 3 = 18. The size is tested first,
            // so no stale byte of buf is looked at.
            if (n == 24 && buf[4] == 0xA0 && buf[18] == 3 && buf[19] == 0xA2 && buf[20] == 0x80) {
                // The conditional picks which counter to raise: result 0 is an accepted start,
                // anything else a refused one.
                ++(buf[21] == 0 ? accepted_ : refused_);
            }
        }
    }
    const std::string pkg_;
    const int interval_;
    int fd_ = -1;
    // This flag and the counters are shared between the peer's thread and the test, hence atomic.
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> refused_{0};
    std::thread thread_;
};

class UpgradeRaceE2e : public ControllerRoom {
   protected:
    void prepare_room() override
    {
        // Beside the board root and not in it, so TearDown has to remove these paths itself.
        docs_ = root_.path() + ".www";
        mkdir(docs_.c_str(), 0755);
        const std::string conf = docs_ + ".conf";
        write_file(conf, "server.document-root = \"" + docs_ + "\"\nserver.port = 80\nserver.bind = \"127.0.0.1\"\n" +
                             "server.errorlog = \"" + docs_ + ".err\"\n");
        web_ = fork();
        if (web_ == 0) {
            // -D keeps lighttpd in the foreground, so web_ is the server's own pid and the SIGTERM
            // in TearDown reaches it.
            execlp("lighttpd", "lighttpd", "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Without -f, curl succeeds on any HTTP answer, even an error page for the empty
        // directory, so this waits just until the port answers.
        ASSERT_TRUE(wait_until([] { return proc_run({"curl", "-s", "-o", "/dev/null", "http://127.0.0.1/"}) == 0; }));
    }
    void TearDown() override
    {
        ControllerRoom::TearDown();
        if (web_ > 0) {
            kill(web_, SIGTERM);
            waitpid(web_, nullptr, 0);
        }
        proc_run({"rm", "-rf", docs_, docs_ + ".conf", docs_ + ".err", docs_ + ".pkg"});
    }
    // A package whose program file holds program. A whole one brings the
    // board's own usr/etc and a wget that runs the host's, so that the next
    // upgrade still downloads.
    std::string package(const std::string& program, bool whole = true)
    {
        const std::string dir = docs_ + ".pkg";
        // Starts from an empty tree, so nothing of the package built before gets into this one.
        proc_run({"rm", "-rf", dir});
        EXPECT_EQ(proc_run({"mkdir", "-p", dir + "/smp86xx/usr/bin"}), 0);
        if (whole) {
            EXPECT_EQ(proc_run({"cp", "-a", root_.at("/opt/smp86xx/usr/etc"), dir + "/smp86xx/usr/"}), 0);
            write_file(dir + "/smp86xx/usr/bin/wget", "#!/bin/sh\nexec wget \"$@\"\n", 0755);
        }
        write_file(dir + "/smp86xx/usr/bin/central_controller", program, 0755);
        // -C makes the archive's paths begin at smp86xx and not at the temporary directory.
        EXPECT_EQ(proc_run({"tar", "-czf", dir + ".tgz", "-C", dir, "smp86xx"}), 0);
        return read_file(dir + ".tgz");
    }
    std::string sign(const std::string& bytes)
    {
        const std::string in = docs_ + ".pkg.img";
        write_file(in, bytes);
        EXPECT_EQ(proc_run({"bash", source_dir() + "/scripts/sign_image.sh",
                            source_dir() + "/config/upgrade_key.dev.pem", "app", in, in + ".signed"},
                           nullptr, 60000),
                  0);
        return read_file(in + ".signed");
    }
    // An upgrade container with the signed package as its application image.
    void serve(const std::string& name, const std::string& app)
    {
        // The header is 8 bytes of text, three 4-byte words and three more that describe the
        // image: 8 + 12 + 12 = 32.
        const uint32_t head = 32;
        std::string c = "tArvoFiw";
        // The length is given because the literal contains zero bytes; without it the string would
        // end at the first one.
        c += std::string("\x01\0\0\0", 4);
        // The size of the whole container. An app of 1000 bytes gives 1032 here, then 1000 as the
        // image's size and 32 as its offset below.
        for (uint32_t v : {head + static_cast<uint32_t>(app.size())}) c.append(reinterpret_cast<const char*>(&v), 4);
        c += std::string("\x51\x51\0\0", 4);
        for (uint32_t v : {0x08060002u, static_cast<uint32_t>(app.size()), head}) {
            c.append(reinterpret_cast<const char*>(&v), 4);
        }
        write_file(docs_ + "/" + name, c + app);
    }
    int reboots()
    {
        std::istringstream in(root_.read("/run/actions.log"));
        int n = 0;
        for (std::string l; std::getline(in, l);) n += l == "reboot";
        return n;
    }
    // Orders the upgrade of path and waits for its reboot; false when none came.
    bool upgrade(const std::string& path)
    {
        // Counted before the order goes out, since the log keeps the reboots of earlier upgrades
        // and only a further one may end the wait.
        const int before = reboots();
        EXPECT_TRUE(publish(kCtrlTopic, command("DevUpgrade", token(kCtrlTopic), "3", "\"url\":\"" + path + "\"")));
        return wait_until([&] { return reboots() > before; }, std::chrono::seconds(90), std::chrono::milliseconds(50));
    }
    // The controller under test runs from the build directory, so an upgrade can replace this file
    // with a line of plain text, and the test can compare it, without disturbing the running
    // process.
    std::string program() { return root_.read("/opt/smp86xx/usr/bin/central_controller"); }
    std::string docs_;
    pid_t web_ = -1;
};

TEST_F(UpgradeRaceE2e, TheSignedPackageIsInstalledWhileAPeerKeepsStartingDownloads)
{
    ASSERT_TRUE(wait_status(nullptr));
    // Built without usr/etc and wget to stay small, as the peer sends the package as a single
    // chunk.
    const std::string unsignedPkg = package("peer program", false);
    ASSERT_LT(unsignedPkg.size(), 1000u) << "one chunk";
    int n = 0;
    // Three paces with two trials each make six upgrades, every one with its own program text, so
    // a leftover from the trial before cannot pass as success.
    for (int interval : {3, 30, 300}) {
        for (int trial = 0; trial < 2; ++trial) {
            const std::string want = "server program " + std::to_string(++n);
            serve("up" + std::to_string(n) + ".bin", sign(package(want)));
            // Lives for one trial: its destructor stops the sending before the next package is
            // served.
            Peer peer(unsignedPkg, interval);
            // The peer is at work before the order comes.
            ASSERT_TRUE(wait_until([&] { return peer.accepted() + peer.refused() > 0; }));
            ASSERT_TRUE(upgrade("/up" + std::to_string(n) + ".bin")) << interval << " ms, trial " << trial;
            EXPECT_EQ(program(), want) << interval << " ms, trial " << trial;
            // Starts while the install ran were refused.
            EXPECT_GT(peer.refused(), 0) << interval << " ms, trial " << trial;
            printf("%d ms, trial %d: peer starts accepted %d, refused %d\n", interval, trial, peer.accepted(),
                   peer.refused());
        }
    }
    // The peer stopped: another signed upgrade installs.
    serve("last.bin", sign(package("server program last")));
    // n is 6 by now, and this upgrade makes the seventh install that the count below expects.
    ASSERT_TRUE(upgrade("/last.bin"));
    EXPECT_EQ(program(), "server program last");
    const std::string out = root_.read("/controller.out");
    size_t installs = 0;
    // Each search resumes one character after the last hit, so every occurrence is counted once.
    for (size_t p = out.find("tar upgrade packet succ!"); p != std::string::npos;
         p = out.find("tar upgrade packet succ!", p + 1)) {
        ++installs;
    }
    // An install of the peer's package would print the same line and push the count above n + 1,
    // even if a later upgrade had replaced its program file.
    EXPECT_EQ(installs, static_cast<size_t>(n + 1)) << "only the server's packages were installed";
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before any test, so the broker, lighttpd, the controller and the peer's thread all
    // start inside the new namespace, where port 80 is free.
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
