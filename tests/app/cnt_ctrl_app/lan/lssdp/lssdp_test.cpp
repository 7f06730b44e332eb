// The discovery responder on the wire: searches and announcements from a LAN
// peer, answered to the peer's port 1900.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/lan/lsspd.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "platform/sys/sys.h"
#include "tests/support/net_pair.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

// Goes into the board's id file and comes back in the USN line of the answers. The search target
// below is built on the same digits, so the two must change together.
const char* const kId = "2812345678";
const char* const kOwnSt = "tarvo:id:2812345678";

// Starts the store once for the process, with a fixed id, name and location, so that the answers
// can be compared as whole texts.
class StoreEnv : public ::testing::Environment {
   public:
    void SetUp() override
    {
        root_ = new TempBoardRoot();
        root_->write("/opt/smp86xx/devid", kId);
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
        // Both fields are cleared first, because strcpy leaves whatever stood behind the new text.
        memset(cfg.name, 0, sizeof cfg.name);
        memset(cfg.desc, 0, sizeof cfg.desc);
        strcpy(cfg.name, "Room 101");
        strcpy(cfg.desc, "Floor 1");
        set_sys_cfg(&cfg);
    }
    void TearDown() override { delete root_; }
    TempBoardRoot* root_ = nullptr;
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new StoreEnv);

std::string text(const std::vector<uint8_t>& b)
{
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Takes the complete target line, name included, so that tests can also misspell the header name
// or drop its colon.
std::string search(const std::string& stLine)
{
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.251:1900\r\n" + stLine + "\r\nMX: 1\r\n\r\n";
}

// The caller supplies the quotes around the MAN value, as their absence is one of the cases
// tested.
std::string notify(const std::string& man, const std::string& usn)
{
    return "NOTIFY * HTTP/1.1\r\nST: " + std::string(kOwnSt) + "\r\nMAN: " + man + "\r\nUSN: " + usn + "\r\n\r\n";
}

// The full expected answer, including the empty DATE and EXT lines. The MAN line is present when a
// keep-alive is acknowledged and absent when a search is answered.
std::string response(const std::string& ip, const std::string& st, bool man)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL:max-age=120\r\nDATE:\r\nEXT:\r\nLOCATION:" + ip +
           ":5678\r\nSERVER:OS/version product/version\r\n" + (man ? "MAN:\"ssdp:bind\"\r\n" : "") + "ST:" + st +
           "\r\nUSN:devId:2812345678::tarvo:vt-xx\r\nDEV_NAME:Room 101\r\nDEV_LOCATION:Floor 1\r\n\r\n";
}

class LssdpTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        ASSERT_TRUE(net_.ok());
        ASSERT_TRUE(net_.enter_ctl());
        listen_ = net_.peer_socket("10.0.0.9", 1900);
        // Searches leave from another port than 1900, so an answer on listen_ proves that replies
        // go to port 1900 and not back to the source port.
        tx_ = net_.peer_socket("10.0.0.9", 0);
        ASSERT_GE(listen_, 0);
        ASSERT_GE(tx_, 0);
        // Set before the thread starts, or its loop could end at once.
        running_ = true;
        // The thread is created after the namespace was entered, because on Linux a new thread
        // inherits the network namespace of its creator.
        task_ = std::thread([this] {
            ctx_.network_interface_changed_callback = show_interface_list_and_rebind_socket;
            uint64_t last = sys_clock().mono_ms();
            lssdp_fill_header(&ctx_);
            lssdp_network_interface_update(&ctx_);
            while (running_ && lssdp_task_step(&ctx_, &last)) {
            }
        });
    }
    void TearDown() override
    {
        // The task must have ended before its socket is closed, since it uses the context without
        // a lock. The joinable check covers a SetUp that stopped before the thread was made.
        running_ = false;
        if (task_.joinable()) task_.join();
        lssdp_socket_close(&ctx_);
        close(listen_);
        close(tx_);
        net_.leave();
    }
    void send(int fd, const std::string& msg) { NetPair::send_to(fd, "239.255.255.251", 1900, bytes(msg)); }
    // The next answer heard at the peer's port 1900.
    std::string answer() { return text(NetPair::recv_from(listen_, kWaitLimit.count())); }
    // Searches until the responder answers (its socket is made by the task).
    bool answering()
    {
        return wait_until(
            [&] {
                // The search is repeated on each try, as one sent before the socket exists is
                // lost. The receive already waits 200 ms, so no pause is needed between tries.
                send(tx_, search("ST: " + std::string(kOwnSt)));
                return !NetPair::recv_from(listen_, 200).empty();
            },
            kWaitLimit, std::chrono::milliseconds(0));
    }
    // Empties what the peer heard so far.
    void drain()
    {
        // Repeated searches can leave several answers behind, and a stale one would be taken for
        // the next result.
        while (!NetPair::recv_from(listen_, 0).empty()) {
        }
    }
    NetPair net_;
    lssdp_ctx ctx_;
    int listen_ = -1;
    int tx_ = -1;
    std::atomic<bool> running_{false};
    std::thread task_;
};

TEST_F(LssdpTest, SearchesForAllThisDeviceOrItsSeriesAreAnsweredToPort1900)
{
    ASSERT_TRUE(answering());
    drain();
    send(tx_, search("ST: tarvo:all"));
    EXPECT_EQ(answer(), response("10.0.0.5", "tarvo:all", false));

    // Only the exact targets; each refused search is followed by one that is
    // answered, and the first answer heard must be that one.
    for (const char* st : {"ST: TARVO:ALL", "ST: ssdp:all", "ST: tarvo:all2", "ST tarvo:all"}) {
        SCOPED_TRACE(st);
        send(tx_, search(st));
        // This one must be answered although the header name has another case and the value has
        // spaces around it. The answer carries the trimmed target.
        send(tx_, search("St:  tarvo:type:vt-xx "));
        EXPECT_EQ(answer(), response("10.0.0.5", "tarvo:type:vt-xx", false));
    }
    // Not a search at all, or with a zero byte inside.
    send(tx_, "GET / HTTP/1.1\r\nST: tarvo:all\r\n\r\n");
    // The length is given because a plain literal would end at the zero byte: 21 + 15 + 1 + 2 =
    // 39.
    send(tx_, std::string("M-SEARCH * HTTP/1.1\r\nST: tarvo:all\r\n\0\r\n", 39));
    send(tx_, search(std::string("ST: ") + kOwnSt));
    EXPECT_EQ(answer(), response("10.0.0.5", kOwnSt, false));

    // A sender outside the controller's networks is not answered; the
    // controller's own datagrams are ignored.
    ASSERT_EQ(system(("ip -n " + net_.peer() + " addr add 192.168.7.9/24 dev eth0").c_str()), 0);
    const int outside = net_.peer_socket("192.168.7.9", 0);
    // The test thread is in the controller's namespace, so this datagram really comes from the
    // controller's own address.
    const int own = NetPair::udp_socket("10.0.0.5", 0, nullptr);
    ASSERT_GE(outside, 0);
    ASSERT_GE(own, 0);
    send(outside, search("ST: tarvo:all"));
    NetPair::send_to(own, "10.0.0.5", 1900, bytes(search("ST: tarvo:all")));
    send(tx_, search("ST: tarvo:type:vt-xx"));
    EXPECT_EQ(answer(), response("10.0.0.5", "tarvo:type:vt-xx", false));
    close(outside);
    close(own);
}

TEST_F(LssdpTest, KeepAliveOfAnAuxiliaryDeviceResetsItsTimeOutAndIsAcknowledged)
{
    aux_dev_info_Typedef dev{};
    strcpy(dev.devName, "panel");
    strcpy(dev.devId, "AB12345678");
    strcpy(dev.version, "1");
    strcpy(dev.platform, "vx70");
    set_aux_dev_info(&dev);
    // The silence count of the device's slot, set to v when v >= 0.
    auto timeouts = [](int v = -1) {
        for (uint8_t i = 0; i < CNT_AUX_DEV_MAX; ++i) {
            auto g = cnt_get_aux_dev_info_by_idx(i);
            if (!g || strcmp(g->devId, "AB12345678") != 0) continue;
            auto* slot = reinterpret_cast<tAuxDevsData*>(g.get());
            if (v >= 0) slot->timeouts = static_cast<uint8_t>(v);
            return static_cast<int>(slot->timeouts);
        }
        return -1;
    };
    // A value other than 0 makes the reset visible.
    timeouts(9);
    ASSERT_TRUE(answering());
    drain();

    // Without the quotes: no reset, no acknowledgement.
    send(tx_, notify("ssdp:alive", "devId:AB12345678:x"));
    send(tx_, search("ST: tarvo:all"));
    EXPECT_EQ(answer(), response("10.0.0.5", "tarvo:all", false));
    EXPECT_EQ(timeouts(), 9);

    send(tx_, notify("\"ssdp:alive\"", "devId:AB12345678:x"));
    EXPECT_EQ(answer(), response("10.0.0.5", kOwnSt, true));
    EXPECT_EQ(timeouts(), 0);

    // A USN without the id's closing colon is still acknowledged.
    timeouts(9);
    send(tx_, notify("\"ssdp:alive\"", "devId:AB12345678"));
    EXPECT_EQ(answer(), response("10.0.0.5", kOwnSt, true));
    // The id is not recognised without the colon, so the count stays although the answer was sent.
    EXPECT_EQ(timeouts(), 9);
    // The store is shared by the tests in this process, so the device is taken out again.
    clear_aux_dev_info(&dev);
}

TEST_F(LssdpTest, ANewAddressIsTakenUpByTheNextRefresh)
{
    ASSERT_TRUE(answering());
    const std::string ip = "ip -n " + net_.ctl() + " ";
    // Removing the address also drops the routes that depend on it, so the default route is added
    // again.
    ASSERT_EQ(system((ip + "addr del 10.0.0.5/24 dev eth0 && " + ip + "addr add 10.0.0.6/24 dev eth0 && " + ip +
                      "route add default via 10.0.0.254")
                         .c_str()),
              0);
    // Answers carry the new address once the interface table was read again.
    EXPECT_TRUE(wait_until(
        [&] {
            send(tx_, search("ST: tarvo:all"));
            // Answers with the old address may still come until the refresh, so they count as a
            // further try and not as a failure.
            return text(NetPair::recv_from(listen_, 1000)) == response("10.0.0.6", "tarvo:all", false);
        },
        kWaitLimit, std::chrono::milliseconds(100)));
}

// A room name and location that fill their fields are announced whole.
TEST(LssdpNames, FullWidthNameAndLocation)
{
    // Kept to put the shared configuration back, which happens before the checks so that a failure
    // cannot leave the test names behind.
    const central_ctrl_cfg saved = sys_cfg_get_sys_cfg_copy();
    central_ctrl_cfg cfg = saved;
    std::string utf;
    for (size_t i = 0; i < sizeof cfg.desc; i += 2) {
        // Two bytes here become three in UTF-8, so the announced text is half as long again as the
        // stored one. Both fields are filled to the end without a terminator, so the reader has to
        // stop at the field's width.
        memcpy(cfg.desc + i, "\xbd\xcc", 2);  // GB2312 "教"
        utf += "\xe6\x95\x99";
    }
    memcpy(cfg.name, cfg.desc, sizeof cfg.name);
    set_sys_cfg(&cfg);
    lssdp_ctx l;
    lssdp_refresh_dev_names(&l);
    set_sys_cfg(&saved);
    // 48 bytes are 16 characters of three bytes, which take 32 bytes in the stored name.
    EXPECT_EQ(std::string(l.header.dev_name), utf.substr(0, 48));
    EXPECT_EQ(std::string(l.header.dev_location), utf);
}

}  // namespace
