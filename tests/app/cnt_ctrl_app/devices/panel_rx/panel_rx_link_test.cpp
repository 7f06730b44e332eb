// Length check, type reports and the requests to the upgrade task.
#include "tests/app/cnt_ctrl_app/devices/panel_rx/panel_rx_fixture.h"

namespace {

TEST_F(PanelRxTest, LengthByteThatDisagreesWithTheFrameIsRefused)
{
    // The frame as the panel link receives it: N = 2 with three bytes after N.
    const uint8_t frame[] = {0x7E, 0x02, 0x81, 0x05, 0x01, 0x7E};
    testing::internal::CaptureStdout();
    PanelLinkFeed(frame, sizeof frame);
    EXPECT_EQ("rcv data error, len:2, cmd:81\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, PanelCurrentKey());
    EXPECT_EQ(V{}, posted());

    // Too short to hold a command: silent.
    testing::internal::CaptureStdout();
    EXPECT_EQ(eOS_FALSE, rx({0x01}));
    EXPECT_EQ(eOS_FALSE, process_msg(nullptr, 4));
    EXPECT_EQ(eOS_FALSE, rx({0x05, 0x80}));  // N says more than arrived
    EXPECT_EQ("rcv data error, len:5, cmd:80\n", testing::internal::GetCapturedStdout());
}

TEST_F(PanelRxTest, TypeReports)
{
    struct Case {
        Bytes payload;
        eOsBool valid;
        ePanelType type;
        eOsBool vx63;
    };
    // Each starts from an LCD panel flagged vx63, to show what changes.
    const Case cases[] = {
        {{0x01, 0x80}, eOS_TRUE, PANEL_TYPE_WITHOUT_LCD, eOS_FALSE},
        {{0x02, 0x80, 0x01}, eOS_TRUE, PANEL_TYPE_WITH_LCD, eOS_FALSE},
        {{0x02, 0x80, 0x02}, eOS_TRUE, PANEL_TYPE_REACH, eOS_FALSE},
        {{0x02, 0x80, 0x03}, eOS_TRUE, PANEL_TYPE_WITH_LCD, eOS_TRUE},
        {{0x02, 0x80, 0x04}, eOS_TRUE, PANEL_TYPE_WITH_LCD, eOS_TRUE},
        {{0x02, 0x80, 0x07}, eOS_FALSE, PANEL_TYPE_WITH_LCD, eOS_FALSE},
        {{0x03, 0x80, 0x01, 0x00}, eOS_FALSE, PANEL_TYPE_WITH_LCD, eOS_FALSE},
    };
    for (const Case& c : cases) {
        SetPanelType(PANEL_TYPE_WITH_LCD);
        SetPanelVx63Flag(eOS_TRUE);
        EXPECT_EQ(c.valid, rx(c.payload)) << int(c.payload.back());
        EXPECT_EQ(c.type, GetPanelType()) << int(c.payload.back());
        EXPECT_EQ(c.vx63, PanelIsVx63()) << int(c.payload.back());
    }
}

TEST_F(PanelRxTest, SwitchPanelReportsCountAndAskForTheDecoderVersion)
{
    for (int i = 0; i < 3; ++i) EXPECT_EQ(eOS_TRUE, rx({0x02, 0x80, 0x03}));
    EXPECT_EQ(3, GetPanelTypeStm32SwitchCnt());
    EXPECT_EQ(PANEL_TYPE_WITHOUT_LCD, GetPanelType());
    const KeyMsg req = serial_msg(ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION);
    EXPECT_EQ((V{req, req, req}), upgrade_posted());
}

TEST_F(PanelRxTest, ConfigurationRequestAsksForThePanelVersion)
{
    rx({0x01, 0x86});
    EXPECT_EQ(V{serial_msg(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION)}, upgrade_posted());
}

TEST_F(PanelRxTest, UpgradeRequestsAreRefusedWhileTheUpgradeTaskHasNoQueue)
{
    PanelUpgradeQid = VOS_INVALID_QID;
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION, nullptr, 0));
    EXPECT_EQ("Error:  Send msg fail!\r", testing::internal::GetCapturedStdout());
    PanelUpgradeQid = upgradeQid_;

    const uint8_t data[] = {9, 8};
    EXPECT_EQ(0, SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_P2P_DATA_INFO, data, 2));
    EXPECT_EQ(V{serial_msg(ePANEL_UPGRADE_MSG_P2P_DATA_INFO, {9, 8})}, upgrade_posted());
}

TEST_F(PanelRxTest, IntercomCapability)
{
    rx({0x02, 0x85, 0x01});
    EXPECT_EQ(eOS_TRUE, IsCntSupportIpTalk());
    rx({0x03, 0x85, 0x00, 0x00});  // wrong length: unchanged
    EXPECT_EQ(eOS_TRUE, IsCntSupportIpTalk());
    rx({0x02, 0x85, 0x02});
    EXPECT_EQ(eOS_FALSE, IsCntSupportIpTalk());
}

}  // namespace
