// IP intercom: panel frames to the peer as datagrams, the peer's datagrams to
// the panel, and the prompt sounds played frame by frame. Peers are loopback
// sockets of the test's own network namespace; the panel is the hook.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/support/net_pair.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::mutex g_mutex;
std::vector<Bytes> g_panel;
std::vector<std::string> g_calls;

std::vector<Bytes> take_panel()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto v = g_panel;
    g_panel.clear();
    return v;
}

std::vector<std::string> take_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto v = g_calls;
    g_calls.clear();
    return v;
}

// Prompt files whose frames tell themselves apart: ring frame k is k + 1 in
// every byte, mute 0xEE, alarm frames 0xA0 and class-over frames 0xC0.
class PromptEnv : public ::testing::Environment {
   public:
    void SetUp() override
    {
        root_ = new TempBoardRoot();
        std::string ring;
        for (int k = 0; k < 4; ++k) ring += std::string(32, static_cast<char>(k + 1));
        root_->write("/opt/smp86xx/ip_ring.celt", ring);
        root_->write("/opt/smp86xx/ip_mute.celt", std::string(128, '\xEE'));
        root_->write("/opt/smp86xx/stubalarm.celt", std::string(9280, '\xA0'));
        root_->write("/opt/smp86xx/classover_alarm.celt", std::string(15872, '\xC0'));
        LoadIpTalkPromptFiles();
        LanHooks h = {};
        h.CntCtrlSendIpTalkDataToPanel = [](const uint8_t* p, uint32_t n) {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_panel.emplace_back(p, p + n);
        };
        h.CntCtrlSendAlarmActToPanel = [] {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_calls.push_back("CntCtrlSendAlarmActToPanel");
        };
        h.class_over_alarm_loop_timer_init = [] {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_calls.push_back("class_over_alarm_loop_timer_init");
        };
        lan_set_hooks(h);
    }
    void TearDown() override { delete root_; }
    TempBoardRoot* root_ = nullptr;
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new PromptEnv);

constexpr uint32_t kPeer = 0x7F000009;    // 127.0.0.9
constexpr uint32_t kServer = 0x7F000003;  // 127.0.0.3

class IpTalkTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        take_panel();
        take_calls();
        ResetRingFile();
        ResetMicAlarmFile();
        ResetClassOverAlarmFile();
        sys_state_set_mic_alarm_act_flag(0);
        sys_state_set_class_over_alarm_act_flag(0);
        sys_state_set_cnt_ip_talk_ip(kPeer);
        sys_state_set_cnt_ip_talk_port(6000);
        SetLanServerIp(htonl(kServer));
    }
    void TearDown() override
    {
        stop_rx();
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
        for (int fd : socks_) close(fd);
    }
    int sock(const std::string& addr, uint16_t port)
    {
        const int fd = NetPair::udp_socket(addr, port, nullptr);
        socks_.push_back(fd);
        return fd;
    }
    void start_rx()
    {
        running_ = true;
        rx_ = std::thread([this] {
            while (running_) IpTalkRcvStep();
        });
    }
    void stop_rx()
    {
        running_ = false;
        if (!rx_.joinable()) return;
        // Outside a call a pass sleeps until one is talking; talking without
        // a port ends it.
        sys_state_set_cnt_ip_talk_port(0);
        sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
        rx_.join();
    }
    static Bytes frame(uint8_t fill, size_t n = 32) { return Bytes(n, fill); }
    std::vector<int> socks_;
    std::thread rx_;
    std::atomic<bool> running_{false};
};

TEST_F(IpTalkTest, PanelFramesGoToThePeerOrTheServerAsOneDatagramEach)
{
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
    const int peer = sock("127.0.0.9", 6000);
    Bytes audio(32);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(0x40 + i);
    SendIpTalkDataToPeer(audio.data(), 32);
    Bytes want(48, 0);
    const uint8_t head[8] = {0x0A, 0x08, 0x06, 0x01, 0x01, 0x00, 0x20, 0x00};
    std::copy(head, head + 8, want.begin());
    std::copy(audio.begin(), audio.end(), want.begin() + 16);
    EXPECT_EQ(NetPair::recv_from(peer, kWaitLimit.count()), want);

    // A longer panel frame: its length in the header, 32 bytes copied.
    Bytes longer(200, 0x55);
    SendIpTalkDataToPeer(longer.data(), 200);
    Bytes got = NetPair::recv_from(peer, kWaitLimit.count());
    ASSERT_EQ(got.size(), 48u);
    EXPECT_EQ(got[6], 200);
    EXPECT_EQ(Bytes(got.begin() + 16, got.end()), Bytes(32, 0x55));
    // 985 bytes and more are dropped.
    Bytes huge(985, 1);
    SendIpTalkDataToPeer(huge.data(), 985);
    SendIpTalkDataToPeer(audio.data(), 32);
    EXPECT_EQ(NetPair::recv_from(peer, kWaitLimit.count()), want) << "the next datagram is the next frame";

    // Peer 0: the server; with no server known, nowhere (0.0.0.0 would loop back).
    const int server = sock("127.0.0.3", 6000);
    const int any = sock("", 6001);
    sys_state_set_cnt_ip_talk_ip(0);
    SendIpTalkDataToPeer(audio.data(), 32);
    EXPECT_EQ(NetPair::recv_from(server, kWaitLimit.count()), want);
    sys_state_set_cnt_ip_talk_port(6001);
    SetLanServerIp(0);
    SendIpTalkDataToPeer(audio.data(), 32);
    SetLanServerIp(htonl(INADDR_BROADCAST));
    SendIpTalkDataToPeer(audio.data(), 32);
    // Loopback keeps the order: the first datagram heard is the marker.
    sys_state_set_cnt_ip_talk_ip(0x7F000001);
    const Bytes marker(32, 0x99);
    SendIpTalkDataToPeer(marker.data(), 32);
    const Bytes first = NetPair::recv_from(any, kWaitLimit.count());
    ASSERT_EQ(first.size(), 48u);
    EXPECT_EQ(first[16], 0x99);

    // The listener speaks too; no port, no datagram.
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_LISTENER);
    sys_state_set_cnt_ip_talk_ip(kPeer);
    sys_state_set_cnt_ip_talk_port(6000);
    SendIpTalkDataToPeer(audio.data(), 32);
    EXPECT_EQ(NetPair::recv_from(peer, kWaitLimit.count()), want);
    EXPECT_TRUE(take_panel().empty());
}

TEST_F(IpTalkTest, OnlyWholeDatagramsOfThePeerArePlayedWhileTalking)
{
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
    sys_state_set_cnt_ip_talk_port(6100);
    start_rx();
    const int peer = sock("127.0.0.9", 0);
    const int other = sock("127.0.0.10", 0);
    // Datagrams whose audio is all fill: 16 header bytes, then the audio.
    auto dgram = [](uint8_t fill, size_t n = 48) {
        Bytes d(n, fill);
        std::fill(d.begin(), d.begin() + 16, 0);
        return d;
    };
    auto heard = [](uint8_t fill) {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Bytes& f : g_panel) {
            if (f == Bytes(32, fill)) return true;
        }
        return false;
    };
    const Bytes d = dgram(0x11);
    // The socket is made by the loop; send until the first frame arrives.
    ASSERT_TRUE(wait_until([&] {
        NetPair::send_to(peer, "127.0.0.1", 6100, d);
        return heard(0x11);
    }));
    NetPair::send_to(peer, "127.0.0.1", 6100, dgram(0x22, 47));
    NetPair::send_to(other, "127.0.0.1", 6100, dgram(0x33));
    NetPair::send_to(peer, "127.0.0.1", 6100, dgram(0x44, 300));
    ASSERT_TRUE(wait_until([&] { return heard(0x44); }));
    for (const Bytes& f : take_panel()) {
        EXPECT_TRUE(f == Bytes(32, 0x11) || f == Bytes(32, 0x44)) << "47 bytes and another sender play nothing";
    }

    // A port change remakes the socket on the new port.
    sys_state_set_cnt_ip_talk_port(6101);
    ASSERT_TRUE(wait_until([&] {
        NetPair::send_to(peer, "127.0.0.1", 6101, d);
        return heard(0x11);
    }));

    // The listener hears nothing: the receive socket goes with the talking
    // state, so its port is free again.
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_LISTENER);
    ASSERT_TRUE(wait_until([&] {
        const int probe = NetPair::udp_socket("", 6101, nullptr);
        if (probe >= 0) close(probe);
        return probe >= 0;
    }));
}

// Whether thread tid of this process sleeps (state S in its stat line).
bool thread_sleeps(pid_t tid)
{
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'S';
}

TEST_F(IpTalkTest, AnIdlePassSleepsUntilTheCallIsTalking)
{
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> ended{false};
    std::thread pass([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        IpTalkRcvStep();
        ended = true;
    });
    // Asleep outside a call; a change that is not talking leaves it asleep.
    const bool slept = wait_until([&] { return tid != 0 && thread_sleeps(tid); });
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_CALL_ON_REQ);
    const bool stillAsleep = wait_until([&] { return ended || thread_sleeps(tid); }) && !ended;
    // Its own time-out is longer than this wait: only the state's change ends it.
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
    EXPECT_TRUE(wait_until([&] { return ended.load(); })) << "the pass did not end when the call began";
    pass.join();
    EXPECT_TRUE(slept);
    EXPECT_TRUE(stillAsleep) << "ringing ended the pass";
}

// count panel frames, each by its fill byte, as "fill x count" runs.
std::string runs_of(const std::vector<Bytes>& frames)
{
    std::string s;
    size_t i = 0;
    while (i < frames.size()) {
        size_t j = i;
        while (j < frames.size() && frames[j] == frames[i]) ++j;
        char item[32];
        snprintf(item, sizeof item, "%s%02X*%zu", s.empty() ? "" : " ", frames[i][0], j - i);
        s += item;
        i = j;
    }
    return s;
}

// Plays n panel frames in the current state; returns the runs heard.
std::string play(int n)
{
    const Bytes mic(32, 0);
    for (int i = 0; i < n; ++i) SendIpTalkDataToPeer(mic.data(), 32);
    return runs_of(take_panel());
}

TEST_F(IpTalkTest, RingingAndHangingUpPacePromptsByPanelFrames)
{
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_CALL_ON_REQ);
    // 120 ring frames (four frames over and over), then the mute frame.
    std::string ring;
    for (int i = 0; i < 120; ++i) ring += std::string(ring.empty() ? "" : " ") + "0" + std::to_string(i % 4 + 1) + "*1";
    EXPECT_EQ(play(120), ring);
    EXPECT_EQ(play(1), "EE*1") << "the 121st frame";
    EXPECT_EQ(play(299), "EE*299");
    EXPECT_EQ(play(2), "01*1 02*1") << "the ring starts again from its first frame";

    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_CALL_OFF_REQ);
    ResetRingFile();
    const std::string hangup = play(80);
    EXPECT_EQ(hangup.rfind("01*1 02*1", 0), 0u) << hangup;
    EXPECT_EQ(hangup.substr(hangup.size() - 5), "EE*40") << "40 ring frames, then 40 silent";
    EXPECT_EQ(play(1), "01*1");
}

TEST_F(IpTalkTest, AlarmsPlayWhileIdleAndTheClassOverAlarmOnce)
{
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE);
    EXPECT_EQ(play(5), "") << "idle without an alarm";
    sys_state_set_mic_alarm_act_flag(1);
    sys_state_set_class_over_alarm_act_flag(1);
    EXPECT_EQ(play(290 + 500), "A0*290") << "the microphone alarm first, then 500 frames of rest";
    EXPECT_EQ(play(1), "A0*1");
    ResetMicAlarmFile();
    sys_state_set_mic_alarm_act_flag(0);
    EXPECT_EQ(play(496), "C0*496");
    EXPECT_EQ(sys_state_get_class_over_alarm_act_flag(), 0);
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"class_over_alarm_loop_timer_init", "CntCtrlSendAlarmActToPanel"}));
    EXPECT_EQ(play(3), "");
}

}  // namespace
