// The panel link: writer, type-report switch to 115200, keep-alive and
// time-out with reopening at 19200.
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/app/cnt_ctrl_app/devices/panel_link/panel_link_fixture.h"
#include "tests/support/pty_peer.h"

static const Bytes kQuery = {0x01, 0x00};

TEST_F(PanelLinkTest, TypeReportAtLegacySpeedSwitchesTo115200ThenPushesConfigOnce)
{
    EXPECT_EQ(sim->speed(), B19200);
    panel_sends({0x7E, 0x01, 0x80, 0x7E});
    ASSERT_TRUE(sim->wait_frames(1, 2000));
    EXPECT_EQ(sim->frames()[0], kQuery);
    EXPECT_EQ(sim->speed(), B115200);
    EXPECT_EQ(PanelIsLegacy(), eOS_FALSE);
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITHOUT_LCD);
    settle();
    sim->clear();

    // The next report runs the configuration push, once.
    panel_sends({0x7E, 0x02, 0x80, 0x01, 0x7E});
    std::vector<Bytes> push = settle();
    EXPECT_FALSE(push.empty());
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITH_LCD);
    EXPECT_EQ(PanelIsLcdPanelType(), eOS_TRUE);
    sim->clear();
    panel_sends({0x7E, 0x02, 0x80, 0x01, 0x7E});
    EXPECT_TRUE(settle().empty());
}

TEST_F(PanelLinkTest, LegacyPanelWithoutReportStaysAt19200AndGetsNothing)
{
    for (int i = 0; i < 8; i++) next_second();
    panel_sends({0x7E, 0x02, 0x81, 0x05, 0x01, 0x7E});  // refused: no switch
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(sim->speed(), B19200);
    EXPECT_EQ(PanelRfIsOnline(), eOS_FALSE);
}

TEST_F(PanelLinkTest, SilentPanelGetsFiveQueriesThenPortReopensAt19200)
{
    go_new_protocol();
    // An answer in between starts the count again.
    for (int i = 0; i < 3; i++) next_second();
    panel_sends({0x7E, 0x01, 0x80, 0x7E});
    settle();
    sim->clear();

    SetCntSupportIpTalk(eOS_TRUE);
    for (int i = 1; i <= 5; i++) {
        next_second();
        ASSERT_TRUE(sim->wait_frames((size_t)i, 2000)) << "second " << i;
        EXPECT_EQ(sim->frames().back(), kQuery);
        EXPECT_EQ(PanelIsLegacy(), eOS_FALSE);
    }
    // No new second: nothing happens.
    PanelLinkClockCheck();
    next_second();
    EXPECT_EQ(settle().size(), 5u);
    EXPECT_EQ(PanelIsLegacy(), eOS_TRUE);
    EXPECT_EQ(GetPanelType(), PANEL_TYPE_WITHOUT_LCD);
    EXPECT_EQ(IsCntSupportIpTalk(), eOS_FALSE);

    // The closed port is reopened at 19200; the next report switches again.
    sim->set_type(0);
    PanelLinkRcvStep();
    EXPECT_EQ(sim->speed(), B19200);
    sim->clear();
    panel_sends({0x7E, 0x01, 0x80, 0x7E});
    ASSERT_TRUE(sim->wait_frames(1, 2000));
    EXPECT_EQ(sim->speed(), B115200);
}

TEST_F(PanelLinkTest, Stm32SwitchReportClearsFlagsOnTheNextSecond)
{
    go_new_protocol();
    SetCntSupportIpTalk(eOS_TRUE);
    SetPanelVx63Flag(eOS_TRUE);
    next_second();  // no type-3 report yet: flags stay
    EXPECT_EQ(IsCntSupportIpTalk(), eOS_TRUE);
    IncPanelTypeStm32SwitchCnt();
    next_second();
    EXPECT_EQ(GetPanelTypeStm32SwitchCnt(), 0);
    EXPECT_EQ(IsCntSupportIpTalk(), eOS_FALSE);
    EXPECT_EQ(PanelIsVx63(), eOS_FALSE);
    EXPECT_EQ(settle().size(), 2u);
}

TEST_F(PanelLinkTest, TypeSetterStoresOnlyModelClasses)
{
    struct Case {
        ePanelType in, stored;
    } cases[] = {
        {PANEL_TYPE_WITH_LCD, PANEL_TYPE_WITH_LCD},
        {PANEL_TYPE_STM32_SWITCH, PANEL_TYPE_WITH_LCD},
        {PANEL_TYPE_REACH, PANEL_TYPE_REACH},
        {PANEL_TYPE_WITH_VX63, PANEL_TYPE_REACH},
        {PANEL_TYPE_WITHOUT_LCD, PANEL_TYPE_WITHOUT_LCD},
    };
    for (const Case& c : cases) {
        SetPanelType(c.in);
        EXPECT_EQ(GetPanelType(), c.stored) << c.in;
    }
}

// Byte-exact writer output on a bare pseudo-terminal.
class PanelWriterTest : public ::testing::Test {
   protected:
    TempBoardRoot root;
    std::unique_ptr<PtyPeer> peer;
    void SetUp() override
    {
        PanelLinkReset();
        peer = std::make_unique<PtyPeer>(root, "/dev/ttyS1");
        ASSERT_TRUE(peer->ok());
        ASSERT_EQ(PanelLinkOpenPort(), 0);
    }
    void TearDown() override { PanelLinkReset(); }
};

TEST_F(PanelWriterTest, FramesPayloadsAndRefusesOversize)
{
    const uint8_t led[] = {0x03, 0x02, 0x35, 0x01};
    CntCtrlSendCmdToCtrlPanel(led, sizeof led);
    EXPECT_EQ(peer->read_all(), (Bytes{0x7E, 0x03, 0x02, 0x35, 0x01, 0x7E}));

    Bytes big(256, 0x7E);
    CntCtrlSendCmdToCtrlPanel(big.data(), 256);
    EXPECT_TRUE(peer->read_all(150).empty());

    CntCtrlSendCmdToCtrlPanel(big.data(), 255);
    Bytes wire = peer->read_all();
    EXPECT_EQ(wire.size(), 512u);

    PanelLinkClosePort();
    CntCtrlSendCmdToCtrlPanel(led, sizeof led);
    EXPECT_TRUE(peer->read_all(150).empty());
}

TEST_F(PanelWriterTest, FramesFromManyTasksNeverInterleave)
{
    constexpr int kThreads = 4, kEach = 40;
    std::vector<std::thread> th;
    for (int t = 0; t < kThreads; t++) {
        th.emplace_back([t] {
            for (int i = 0; i < kEach; i++) {
                Bytes p(60, (uint8_t)(0x7C + t));  // 7C, 7D, 7E, 7F: half escaped
                p[0] = 59;
                p[1] = (uint8_t)i;
                CntCtrlSendCmdToCtrlPanel(p.data(), (uint32_t)p.size());
            }
        });
    }
    std::vector<uint8_t> wire;
    std::thread reader([&] { wire = peer->read_all(500); });
    for (auto& x : th) x.join();
    reader.join();
    // Every frame unescapes to 59, i, then 58 copies of one sender's byte.
    size_t frames = 0;
    Bytes cur;
    bool esc = false;
    for (size_t k = 1; k < wire.size(); k++) {
        uint8_t b = wire[k];
        if (b == 0x7E) {
            if (cur.empty()) continue;
            ASSERT_EQ(cur.size(), 60u);
            EXPECT_EQ(cur[0], 59);
            for (size_t j = 3; j < cur.size(); j++) ASSERT_EQ(cur[j], cur[2]);
            frames++;
            cur.clear();
        } else if (b == 0x7D) {
            esc = true;
        } else {
            cur.push_back(esc ? (uint8_t)(b ^ 0x40) : b);
            esc = false;
        }
    }
    EXPECT_EQ(frames, (size_t)(kThreads * kEach));
}

TEST_F(PanelLinkTest, MissingPortIsRetriedEvery20MsUntilItAppears)
{
    PanelLinkClosePort();
    sim.reset();  // the device link is gone
    testing::internal::CaptureStdout();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; i++) EXPECT_EQ(PanelLinkRcvStep(), 0);
    auto spent = std::chrono::steady_clock::now() - t0;
    std::string out = testing::internal::GetCapturedStdout();
    // Paced, not spinning; one error line for the whole run of failures.
    EXPECT_GE(spent, std::chrono::milliseconds(90));
    size_t first = out.find("Open seril port for control panel Error");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Open seril port for control panel Error", first + 1), std::string::npos);

    sim = std::make_unique<PanelSim>(root.at("/dev/ttyS1"));
    PanelLinkRcvStep();
    EXPECT_EQ(sim->speed(), B19200);
    const uint8_t q[] = {0x01, 0x00};
    CntCtrlSendCmdToCtrlPanel(q, sizeof q);
    ASSERT_TRUE(sim->wait_frames(1, 2000));
}
