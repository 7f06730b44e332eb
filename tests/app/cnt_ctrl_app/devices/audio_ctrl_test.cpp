/*
 * Checks which bytes two PT2314 audio chips receive, and how two board outputs end up, when a
 * tAudioCtrlState is applied. A case edits a fresh copy of base(), and the fixture's run passes it
 * to one apply function, then compares the simulated board's logged bytes, as hex text, with the
 * expected ones. The whole sequence is compared, so byte order counts as well as content. The last
 * test leaves the chips aside: it sets the board version and the display port states and checks
 * the HDMI audio decision that follows.
 */
#include <gtest/gtest.h>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

namespace {

// Board 4, PC source, main volume 20, microphone 63 on; amplifier 1, bass 8,
// treble 8; microphone amplifier 2, bass 0, treble 15; default volume 40.
tAudioCtrlState base()
{
    // Fields not set below stay zero, and expected bytes rest on that: with brdVol left at 0, for
    // example, a broadcast case ends at the lowest level, 3F.
    tAudioCtrlState st = {};
    st.arch = CNT_ARCH_TYPE_NEW_V30_VTX;
    st.qm74 = eOS_FALSE;
    st.sfp = eOS_FALSE;
    st.audioAmp = 1, st.audioBass = 8, st.audioTreble = 8;
    st.micAmp = 2, st.micBass = 0, st.micTreble = 15;
    st.dftAudioVol = 40;
    // The cases use 1 for the PC, 2 for the laptop, 3 for the video player, 4 for broadcast and 5
    // for no source.
    st.curAudio = 1;
    st.audioVol = 20;
    st.micVol = 63;
    st.micOn = eOS_TRUE;
    return st;
}

// One table row. An empty chipA or chipB means that the chip must receive nothing at all. As edit
// is a plain function pointer, its lambda cannot capture; it can only change the state it is
// given.
struct Case {
    const char* name;
    void (*edit)(tAudioCtrlState*);
    const char* chipA;
    const char* chipB;
    int pa, brdcst;  // -1: not driven
};

class AudioCtrl : public testing::Test {
   protected:
    void SetUp() override { bring_up_board(root); }
    void run(const Case& c, void (*apply)(const tAudioCtrlState*))
    {
        tAudioCtrlState st = base();
        c.edit(&st);
        // Outputs start opposite to what the case expects.
        SetSigmaGpioOut(eGPIO_OUT_TYPE_PA, c.pa == 0 ? 1 : 0);
        SetSigmaGpioOut(eGPIO_OUT_TYPE_BRDCST, c.brdcst == 0 ? 1 : 0);
        // Read after the outputs are preset, so that a pa of -1 can be checked as "unchanged"
        // rather than skipped.
        int paBefore = sim_board().gpio_level(eGPIO_OUT_TYPE_PA);
        // Drops what was logged so far, such as the bytes of the previous case, because the chip
        // logs are compared whole.
        sim_board().clear_logs();
        testing::internal::CaptureStdout();
        apply(&st);
        // The text is thrown away; the capture only keeps the apply function's messages out of the
        // test output. gtest allows one stdout capture at a time, so run must not be called inside
        // another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(hex_of(sim_board().pt2314_bytes(SIM_PT2314_A)), c.chipA) << c.name;
        EXPECT_EQ(hex_of(sim_board().pt2314_bytes(SIM_PT2314_B)), c.chipB) << c.name;
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PA), c.pa < 0 ? paBefore : c.pa) << c.name;
        // Unlike pa, a brdcst of -1 is not compared at all.
        if (c.brdcst >= 0) {
            EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_BRDCST), c.brdcst) << c.name;
        }
        // Both chips are deselected at the end.
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_I2C_CS0), 1) << c.name;
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_I2C_CS1), 1) << c.name;
    }
    TempBoardRoot root;
};

}  // namespace

// A main or broadcast level goes out as 63 minus the volume, after limiting it to 0 to 63: 20
// gives 43, which is 2B, while 70 gives 00. The broadcast gain is added before the limit, so 5 -
// 10 ends as 0, sent as 3F, and 120 + 10 must stay 130, which a signed byte would turn negative.
TEST_F(AudioCtrl, VolumeBytesPerChip)
{
    const Case cases[] = {
        {"main 20, microphone 63", [](tAudioCtrlState*) {}, "2B", "C0 E0 00", -1, -1},
        {"microphone 1", [](tAudioCtrlState* s) { s->micVol = 1; }, "2B", "C0 E0 1F", -1, -1},
        {"microphone 0", [](tAudioCtrlState* s) { s->micVol = 0; }, "2B", "DF FF", -1, -1},
        {"voice limit 40, microphone 50", [](tAudioCtrlState* s) { s->micVol = 50, s->micVoiceLimit = 40; }, "2B",
         "C0 E0 0C", -1, -1},
        {"microphone delay running", [](tAudioCtrlState* s) { s->micOpenDelay = eOS_TRUE; }, "2B", "DF FF", -1, -1},
        {"main volume above 63", [](tAudioCtrlState* s) { s->audioVol = 70; }, "00", "C0 E0 00", -1, -1},
        {"broadcast 60 + 10", [](tAudioCtrlState* s) { s->curAudio = 4, s->brdVol = 60, s->brdGain = 10; }, "",
         "00 C0 E0", -1, -1},
        {"broadcast 5 - 10", [](tAudioCtrlState* s) { s->curAudio = 4, s->brdVol = 5, s->brdGain = -10; }, "",
         "3F DF FF", -1, -1},
        {"broadcast 120 + 10, no wrap", [](tAudioCtrlState* s) { s->curAudio = 4, s->brdVol = 120, s->brdGain = 10; },
         "", "00 C0 E0", -1, -1},
        {"qm74 microphone", [](tAudioCtrlState* s) { s->qm74 = eOS_TRUE, s->arch = CNT_ARCH_TYPE_QM_XX; }, "",
         "00 C0 E0", -1, -1},
        {"no source", [](tAudioCtrlState* s) { s->curAudio = 5; }, "", "", -1, -1},
    };
    for (const auto& c : cases) run(c, CntAudioApplyVolume);
}

TEST_F(AudioCtrl, RoutingBytesAndOutputsPerSource)
{
    const Case cases[] = {
        {"PC on board 4, analogue", [](tAudioCtrlState*) {}, "3F DF FF 6F 7F 51 3F C0 E0 2B",
         "DF FF 3F 48 3F 60 78 C0 E0 C0 E0 00", 0, 1},
        {"PC on board 4, HDMI audio", [](tAudioCtrlState* s) { s->hdmiAudio[1] = eOS_TRUE; },
         "3F DF FF 6F 7F 52 3F C0 E0 2B", "DF FF 3F 48 3F 60 78 C0 E0 C0 E0 00", 0, 1},
        {"laptop on board 5, no external audio",
         [](tAudioCtrlState* s) { s->arch = CNT_ARCH_TYPE_ALL_IN_PC_V20, s->curAudio = 2; },
         "3F DF FF 6F 7F 52 3F C0 E0 2B", "DF FF 3F 48 3F 60 78 C0 E0 C0 E0 00", 0, 1},
        {"video player on board 2, 5 GHz microphone, muted",
         [](tAudioCtrlState* s) {
             // Against the laptop case above, mute changes chip A's late C0 E0 to DF FF, and the 5
             // GHz microphone changes 48 to 49 on chip B.
             s->arch = CNT_ARCH_TYPE_NEW_V25_VTX, s->curAudio = 3, s->wireless5gMic = eOS_TRUE, s->mute = eOS_TRUE;
         },
         "3F DF FF 6F 7F 52 3F DF FF 2B", "DF FF 3F 49 3F 60 78 C0 E0 C0 E0 00", 0, 1},
        {"PC on a qm board", [](tAudioCtrlState* s) { s->arch = CNT_ARCH_TYPE_QM_XX; }, "DF FF",
         "DF FF 51 6F 7F 17 C0 E0", 0, 1},
        {"broadcast session",
         [](tAudioCtrlState* s) {
             // Volume 30 is sent as 63 - 30 = 33, which is 21. The session cases are the ones that
             // expect the BRDCST output at 0.
             s->arch = CNT_ARCH_TYPE_NEW_V25_VTX, s->curAudio = 4, s->brdSesId = 7, s->brdVol = 30;
         },
         "DF FF", "DF FF 52 64 7B 21 C0 E0", 0, 0},
        {"broadcast session on qm74, level 0",
         [](tAudioCtrlState* s) {
             // brdVol is still 0 from base(), hence the closing 3F with no C0 E0 after it.
             s->arch = CNT_ARCH_TYPE_QM_XX, s->qm74 = eOS_TRUE, s->audioAmp = 2, s->curAudio = 4, s->brdSesId = 7;
         },
         "DF FF", "DF FF 52 64 7B 3F", 0, 0},
        {"no source, amplifier type 1", [](tAudioCtrlState* s) { s->curAudio = 5, s->ampType = 1; }, "DF FF", "DF FF",
         1, 1},
        {"no source on qm74, microphones live",
         [](tAudioCtrlState* s) { s->arch = CNT_ARCH_TYPE_QM_XX, s->qm74 = eOS_TRUE, s->curAudio = 5; }, "DF FF",
         "DF FF 52 48 60 78 00 C0 E0", 0, 1},
        {"settings indexes clamped",
         [](tAudioCtrlState* s) {
             // Default volume 80 is held at 63 and sent as 00; the unclamped 40 of the qm board
             // case gives 63 - 40 = 23, which is 17.
             s->arch = CNT_ARCH_TYPE_QM_XX, s->audioAmp = 9, s->audioBass = 99, s->dftAudioVol = 80;
         },
         "DF FF", "DF FF 41 68 7F 00 C0 E0", 0, 1},
    };
    for (const auto& c : cases) run(c, CntAudioApplyRouting);
}

TEST_F(AudioCtrl, BroadcastVolumeAndBadSource)
{
    // A gain of 5 does not lift a volume of 0: the level byte stays 3F, where 0 + 5 would have
    // given 3A.
    const Case c = {"broadcast volume 0", [](tAudioCtrlState* s) { s->brdGain = 5; }, "", "52 64 7B 3F DF FF", -1, -1};
    run(c, CntAudioApplyBrdVolume);
    tAudioCtrlState st = base();
    testing::internal::CaptureStdout();
    CntAudioApplyMinVolume(&st, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  audio src is error");
}

TEST_F(AudioCtrl, HdmiAudioDecisionFollowsTheBoardAndTheDisplayEdid)
{
    // A built-in EDID would take part in the decision, so the expectations below hold only without
    // one. Skipping here leaves before any board or port state is changed.
    if (sys_cfg_get_cnt_embedid_cfg() != 0) GTEST_SKIP() << "built-in EDID set in the settings";
    const eOsBool setting = sys_cfg_get_hdmi_audio_flag() != 0 ? eOS_TRUE : eOS_FALSE;
    for (uint8_t v : {0, 1, 2}) {
        CntSetBoardVersion(v);
        EXPECT_EQ(DevNeedUseHdmiAudio(1), eOS_FALSE) << int(v);
    }
    // From this version on the saved setting can matter; for versions 0 to 2 the answer is no
    // whatever it says.
    CntSetBoardVersion(3);
    EXPECT_EQ(DevNeedUseHdmiAudio(1), setting);

    // Board 5: the first connected display port decides (HDBaseT before projector).
    CntSetBoardVersion(5);
    sys_state_reset_cnt_hdmi_hpd_st();
    EXPECT_EQ(DevNeedUseHdmiAudio(1), setting);  // nothing connected
    tDispPortSt port = {};
    port.dispPortSt = 1;
    port.validEdidB = 1;
    // Byte 126 of an EDID counts its extension blocks. The first extension starts at byte 128, so
    // its flags byte, number 3, is at 131.
    port.edid[126] = 1;
    port.edid[131] = 0x40;  // basic audio
    sys_state_set_cnt_hdmi_hpd_st(eCNT_DISP_PORT_TYPE_PRJ, port);
    EXPECT_EQ(DevNeedUseHdmiAudio(1), eOS_TRUE);
    port.edid[131] = 0x00;
    // The projector entry still announces audio, so the "no" expected next can only come from
    // HDBaseT being looked at first.
    sys_state_set_cnt_hdmi_hpd_st(eCNT_DISP_PORT_TYPE_HDBT, port);
    EXPECT_EQ(DevNeedUseHdmiAudio(1), eOS_FALSE);
    port.validEdidB = 0;
    // With its EDID invalid, the connected HDBaseT port is expected to lead back to the setting,
    // not on to the projector's EDID.
    sys_state_set_cnt_hdmi_hpd_st(eCNT_DISP_PORT_TYPE_HDBT, port);
    EXPECT_EQ(DevNeedUseHdmiAudio(1), setting);
    sys_state_reset_cnt_hdmi_hpd_st();
    CntSetBoardVersion(0);
}
