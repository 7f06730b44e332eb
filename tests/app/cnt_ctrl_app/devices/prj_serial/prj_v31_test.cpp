// V3.1 boards reach the HDBaseT side and the splitter through the decoder
// board: panel commands 0x35 and 0x36 on the panel port.
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "tests/app/cnt_ctrl_app/devices/prj_serial/prj_port_fixture.h"
#include "tests/sim/panel/panel_sim.h"

namespace {

// Checks that on board version 6 projector and splitter commands also reach the panel port as
// packets. SetUp adds a panel simulator to the projector one, so a test can send a command and
// inspect both ports. The panel link is reset before its simulator is created and again before it
// is destroyed.
class PrjV31Test : public PrjPortTest {
   protected:
    std::unique_ptr<PanelSim> panel;

    void SetUp() override
    {
        PrjPortTest::SetUp();
        PanelLinkReset();
        panel = std::make_unique<PanelSim>(root_.at("/dev/ttyS1"));
        ASSERT_TRUE(panel->ok());
        panel->set_answer_queries(false);
        ASSERT_EQ(PanelLinkOpenPort(), 0);
        CntSetBoardVersion(6);  // board 4 with the VLAN switch
        CntSetHdmiHpdSt(eOS_TRUE);
    }
    void TearDown() override
    {
        PanelLinkReset();
        panel.reset();
        PrjPortTest::TearDown();
    }
    std::string next_frame()
    {
        // A timeout gives an empty string, which fails the caller's comparison instead of reading
        // a frame that is not there.
        if (!panel->wait_frames(1, 2000)) return "";
        std::string s = PanelSim::hex(panel->frames()[0]);
        // Without this, the next call would return the same first frame again.
        panel->clear();
        return s;
    }
};

TEST_F(PrjV31Test, CommandsTravelAsDecoderBoardPackets)
{
    EXPECT_EQ(CntCtrlSendCmdToPrj(ePRJ_CMD_CHNN1), 0);
    EXPECT_EQ(ProjectorSim::hex(prj->take()), "C1");  // the local port as well
    EXPECT_EQ(next_frame(), "07 35 05 00 01 C1 00 02");

    EXPECT_EQ(CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_PRIMARY, eCNT_TO_DVT_CMD_REQ_ST), 0);
    // The receiver payload 01 08 is wrapped whole: 02 is its size, and the byte before that is 01
    // here but 00 for a plain command.
    EXPECT_EQ(next_frame(), "08 35 05 01 02 01 08 00 02");
    EXPECT_TRUE(prj->take().empty());

    SendCmdToHdbtSpliter(3, 1, 1);
    // 0x18 is 24: the 23 characters of text and the final '1' (0x31). With the command, three
    // header bytes and two trailing bytes that makes 30, or 0x1E.
    EXPECT_EQ(next_frame(), "1E 36 05 00 18 " +
                                PanelSim::hex(Bytes{'#', 'u', 'a', 'r', 't', ' ', 'i', 'd', '3', ' ', 'p', 'o',
                                                    'r', 't', '1', ' ', 'b', 'y', 'p', 'a', 's', 's', '='}) +
                                " 31 00 02");
}

}  // namespace
