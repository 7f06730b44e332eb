// Real time: the recorder task against a fake recorder on 127.0.0.1:23 (the
// test's own network namespace), room 5, with the panel simulator reporting
// so that the LED commands go out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/telnet_client.h"
#include "tests/sim/panel/panel_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A recorder console: accepts one connection at a time and records what it
// receives.
class FakeRecorder {
   public:
    FakeRecorder()
    {
        lfd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(23);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(lfd_, 4) == 0;
    }
    ~FakeRecorder()
    {
        drop();
        close(lfd_);
    }
    bool ok() const { return ok_; }
    int accepts() const { return accepts_; }

    bool accept_one(int timeoutMs = 30000)
    {
        pollfd p{lfd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return false;
        drop();
        fd_ = accept(lfd_, nullptr, nullptr);
        accepts_++;
        closed_ = false;
        {
            std::lock_guard<std::mutex> lk(mu_);
            rx_.clear();
        }
        reader_ = std::thread([this, fd = fd_] {
            char buf[512];
            for (;;) {
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lk(mu_);
                rx_.append(buf, static_cast<size_t>(n));
            }
            closed_ = true;
        });
        return fd_ >= 0;
    }
    void say(const std::string& text)
    {
        ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
    }
    std::string received()
    {
        std::lock_guard<std::mutex> lk(mu_);
        return rx_;
    }
    bool closed() const { return closed_; }

   private:
    void drop()
    {
        if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    int lfd_ = -1;
    int fd_ = -1;
    bool ok_ = false;
    int accepts_ = 0;
    std::atomic<bool> closed_{false};
    std::mutex mu_;
    std::string rx_;
    std::thread reader_;
};

size_t count_of(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

// The LED_VIDEO commands the panel received since the last clear.
std::vector<int> video_leds(PanelSim& sim)
{
    std::vector<int> out;
    for (const auto& f : sim.frames()) {
        if (f.size() == 4 && f[0] == 0x03 && f[1] == 0x02 && f[2] == 0x02) out.push_back(f[3]);
    }
    return out;
}

TEST(TelnetE2E, LoginStatesQueryAndReconnect)
{
    TempBoardRoot root;
    root.write("/opt/smp86xx/config/secrets", "rec_password=recpass\n", 0600);
    // reccfg: server 127.0.0.1 (host order, little-endian), room 5.
    std::string rec(39, '\0');
    rec[0] = 0x01;
    rec[3] = 0x7F;
    rec[4] = 5;
    root.write("/opt/smp86xx/reccfg", rec);
    root.write("/dev/.keep", "");

    PanelSim panel(root.at("/dev/ttyS1"));
    ASSERT_TRUE(panel.ok());
    ASSERT_EQ(CtrlPanelSerialModuleInit(), 0);
    panel.send_type_report();
    ASSERT_TRUE(wait_until([&] { return panel.speed() == B115200; }));

    FakeRecorder recorder;
    ASSERT_TRUE(recorder.ok());
    ASSERT_EQ(TelnetModuleInit(), 0);
    EXPECT_EQ(telnet_enabled.load(), eOS_TRUE);
    ASSERT_TRUE(recorder.accept_one());

    // The prompt without a line end: the password once per prompt.
    recorder.say("Welcome\r\nPassword:");
    ASSERT_TRUE(wait_until([&] { return recorder.received() == "recpass\n"; }));
    recorder.say("\r\nLogin incorrect\r\nPassword:");
    ASSERT_TRUE(wait_until([&] { return count_of(recorder.received(), "recpass\n") == 2; }));

    panel.clear();
    recorder.say("roomid: 5\r\nrecord state: pause\r\n");
    // The LED command goes out before the state is stored: wait for each.
    ASSERT_TRUE(wait_until([&] { return video_leds(panel) == std::vector<int>{2}; }));
    EXPECT_TRUE(wait_until([&] { return rec_dev_state.load() == eREC_DEV_REC_STATE_PAUSE; }));
    // Another room's state, then 200 characters without a line end: nothing;
    // the echo after them is the next LED command.
    recorder.say("roomid: 6\r\nrecord state: Record\r\n");
    recorder.say(std::string(200, 'r'));
    recorder.say("\r\n<record>ERROR: already stop</record>\r\n");
    ASSERT_TRUE(wait_until([&] { return video_leds(panel).size() >= 2; }));
    EXPECT_EQ(video_leds(panel), (std::vector<int>{2, 0}));
    EXPECT_TRUE(wait_until([&] { return rec_dev_state.load() == eREC_DEV_REC_STATE_CLOSE; }));
    recorder.say("roomid: 5\r\nrecord state: Record\r\n");
    ASSERT_TRUE(wait_until([&] { return video_leds(panel).size() >= 3; }));
    EXPECT_EQ(video_leds(panel).back(), 1);

    // 5 s quiet: the query; 5 s more: disconnected, LED 0, a new connection.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        wait_until([&] { return recorder.received().find("tnrc getrecordstateEX id:5\n") != std::string::npos; }));
    double queryAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(queryAfter, 4.5);
    panel.clear();
    ASSERT_TRUE(wait_until([&] { return recorder.closed(); }));
    double closedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("query after %.1f s, disconnected after %.1f s\n", queryAfter, closedAfter);
    EXPECT_GE(closedAfter, 9.5);
    ASSERT_TRUE(wait_until([&] { return video_leds(panel) == std::vector<int>{0}; }));
    EXPECT_TRUE(wait_until([&] { return rec_dev_state.load() == eREC_DEV_REC_STATE_CLOSE; }));
    ASSERT_TRUE(recorder.accept_one());
    EXPECT_EQ(recorder.accepts(), 2);
}

}  // namespace
