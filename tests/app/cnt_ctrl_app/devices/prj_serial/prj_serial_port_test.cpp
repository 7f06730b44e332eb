// The projector port against the projector simulator on a pseudo-terminal.
#include <termios.h>

#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "tests/app/cnt_ctrl_app/devices/prj_serial/prj_port_fixture.h"

namespace {

// Sends projector commands through the open port and checks what the simulator receives, along
// with its line speed and flags. Plain commands come from CntCtrlSendCmdToPrj as the stored slot
// bytes, while CntCtrlSendHdbtPwrOnOffCmd sends a framed payload for the receiver. Settings are
// stored before a send because the send applies them, and take() empties the simulator so that the
// next check sees only new bytes.
TEST_F(PrjPortTest, StoredCommandsTravelWithTheStoredSpeed)
{
    struct Case {
        int cmd;
        const char* bytes;
    };
    const Case cases[] = {{ePRJ_CMD_OPEN, "02 50 4F 4E 03"},
                          {ePRJ_CMD_CLOSE, "02 50 4F 46 03"},
                          {ePRJ_CMD_CHNN1, "C1"},
                          {ePRJ_CMD_CHNN4, "C4"},
                          {6, ""},
                          {-1, ""}};
    for (const Case& c : cases) {
        // The codes 6 and -1 also return 0 although they write nothing, so the return value does
        // not tell whether bytes were sent.
        EXPECT_EQ(CntCtrlSendCmdToPrj(c.cmd), 0) << c.cmd;
        EXPECT_EQ(ProjectorSim::hex(prj->take()), c.bytes) << c.cmd;
    }
    EXPECT_EQ(prj->speed(), B9600);
}

TEST_F(PrjPortTest, ClosedPortRefusesAndReopenKeepsOneDescriptor)
{
    const int fd = PrjSerialFd();
    EXPECT_EQ(CntCtrlInitPrjSerialPara(), 0);  // already open: left as it is
    EXPECT_EQ(PrjSerialFd(), fd);
    PrjSerialClose();
    // Sending does not reopen the port; it fails and writes nothing.
    EXPECT_EQ(CntCtrlSendCmdToPrj(ePRJ_CMD_OPEN), -1);
    EXPECT_TRUE(prj->take().empty());
}

// 56000 cannot be set: the speed stays, the rest still applies.
TEST_F(PrjPortTest, UnsettableBaudKeepsTheSpeedAndBadCodesStillWrite)
{
    // Moves the port to 115200 first, so that a kept speed can be told from the 9600 set up by the
    // fixture.
    first_prj([](cnt_projector_cfg& c) { c.project_cmd.baund_rate = 11; });
    CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN1);
    prj->take();
    EXPECT_EQ(prj->speed(), B115200);
    first_prj([](cnt_projector_cfg& c) { c.project_cmd.baund_rate = 9; });
    CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN1);
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C1");
    EXPECT_EQ(prj->speed(), B115200);
    first_prj([](cnt_projector_cfg& c) { c.project_cmd.baund_rate = 12; });
    testing::internal::CaptureStdout();
    CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN2);
    // An unknown baud code is reported, yet the command is still written at the speed already in
    // use.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  baund_rate: 12\n");
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C2");
    // Speed is applied before parity: the port changes to 9600 even though check code 7 is then
    // rejected.
    first_prj([](cnt_projector_cfg& c) {
        c.project_cmd.baund_rate = 5;
        c.project_cmd.check_bit = 7;
    });
    testing::internal::CaptureStdout();
    CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  check bit: 7\n");
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C3");
    EXPECT_EQ(prj->speed(), B9600);
}

// Board 4 with the hot-plug path: the bytes also go to the HDBaseT side
// (the UART switched over and back), unless that projector has a receiver.
TEST_F(PrjPortTest, Board4CopiesToTheHdbtSideUnlessItHasAReceiver)
{
    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    // Puts the selector in a known position; the logs are cleared afterwards so that the history
    // holds only the changes made by the send.
    CntPrjUartOutSelect(eOS_TRUE);
    sim_board().clear_logs();
    const int uartSel = sim_gpio_pin(eGPIO_OUT_TYPE_MON_VGA_SEL_0);
    CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN2);
    // Both copies leave through the same UART, so the simulator sees the command twice.
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C2 C2");
    std::vector<int> levels;
    for (const SimPinChange& ch : sim_board().pin_history(uartSel)) levels.push_back(ch.level);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], 1);  // HDBaseT side
    EXPECT_EQ(levels[1], 0);  // back to the local connector

    hdbt_prj([](cnt_projector_cfg& c) { strcpy(c.projector_type, "DVT"); });
    // The receiver is described by the projector type and the control interface together. With
    // both set, the open command arrives once.
    adv([](cnt_sys_adv_cfg& c) { c.prj2CtrlIntfType = ePRJ2_CTRL_INTF_TYPE_DVT842; });
    CntCtrlSendCmdToPrj(ePRJ_CMD_OPEN);
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "02 50 4F 4E 03");
}

TEST_F(PrjPortTest, DvtCommandOnlyOnBoard4)
{
    hdbt_prj([](cnt_projector_cfg& c) { strcpy(c.projector_type, "DVT"); });
    // On board 0 the call is refused before anything is written, although the projector type is
    // set.
    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_SECONDARY, eCNT_TO_DVT_CMD_OPEN), -1);
    EXPECT_TRUE(prj->take().empty());

    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_SECONDARY, eCNT_TO_DVT_CMD_REQ_ST), 0);
    // The payload 01 08 stands between two 0x7E marks, with no bytes that need escaping.
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "7E 01 08 7E");
    EXPECT_EQ(prj->speed(), B9600);
    EXPECT_EQ(prj->cflag() & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_SECONDARY, 9), -1);

    // An empty projector type is refused as well, even on the right board.
    hdbt_prj([](cnt_projector_cfg& c) { c.projector_type[0] = 0; });
    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_SECONDARY, eCNT_TO_DVT_CMD_OPEN), -1);
    EXPECT_TRUE(prj->take().empty());
}

// The close payload framed on the port: 0x7E and 0x7D in it are escaped.
TEST_F(PrjPortTest, DvtCloseIsFramedAndEscaped)
{
    CntSetBoardVersion(4);
    CntSetHdmiHpdSt(eOS_TRUE);
    first_prj([](cnt_projector_cfg& c) {
        // These two bytes are the frame mark and the escape byte, so they would break the frame if
        // sent as they are.
        put_slot(c.project_cmd.cmd_close, {0x7E, 0x7D});
        c.screen_scroll_time = 0;
    });
    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_PRIMARY, eCNT_TO_DVT_CMD_CLOSE), 0);
    Bytes got = prj->take();
    auto frames = ProjectorSim::frames_of(got);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 40u);
    // After unescaping, 0x27 is the length 39, 03 the close code and 05 the baud code. The scroll
    // time of 0 arrives as 00 01, and 02 counts the two slot bytes.
    EXPECT_EQ(ProjectorSim::hex(Bytes(frames[0].begin(), frames[0].begin() + 12)),
              "27 03 01 05 00 00 00 00 01 02 7E 7D");
}

}  // namespace
