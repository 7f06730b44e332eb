// Hold and repeat keys on the key timer, driven by a test clock.
#include "tests/app/cnt_ctrl_app/devices/panel_keys/panel_keys_fixture.h"

namespace {

using V = std::vector<KeyMsg>;

TEST_F(PanelKeysTest, PowerKeyActsOnlyWhenHeldHalfASecond)
{
    press(3);
    run_ms(1000);
    release(3);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PWR_ON)}, posted());

    press(3);
    run_ms(300);
    release(3);
    run_ms(1000);
    EXPECT_EQ(V{}, posted());

    // Held with the room already on: the key turns it off.
    sys_state_set_sys_power(eOS_TRUE);
    press(3);
    run_ms(500);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PWR_OFF)}, posted());
    release(3);
}

TEST_F(PanelKeysTest, PowerKeyShortPressLightsTheLcdPanelsShortPressLed)
{
    sys_state_set_sys_power(eOS_TRUE);
    press(3);
    run_ms(300);
    release(3);
    EXPECT_EQ(0, CntCtrlGetLed(LED_CNT_SHORT_PRESS));  // plain panel

    SetPanelType(PANEL_TYPE_WITH_LCD);
    press(3);
    run_ms(300);
    release(3);
    EXPECT_EQ(1, CntCtrlGetLed(LED_CNT_SHORT_PRESS));
    EXPECT_EQ(V{}, posted());
}

TEST_F(PanelKeysTest, VolumeUpRepeatsEvery200msUpToTheTopLevel)
{
    sys_state_set_audio_vol(60);
    press(7);
    EXPECT_EQ(1, CntCtrlGetLed(LED_VOL_UP));
    run_ms(1000, true);
    release(7);
    EXPECT_EQ(0, CntCtrlGetLed(LED_VOL_UP));
    run_ms(1000, true);

    V want;
    for (uint8_t level : {61, 62, 63}) {
        want.push_back(key_msg(eSVC_MSG_TYPE_AUDIO_VOL_SET, {level}));
        want.push_back(key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {0}));
    }
    EXPECT_EQ(want, posted());
    EXPECT_EQ(63, sys_state_get_audio_vol());
}

TEST_F(PanelKeysTest, VolumeKeysStepTheRightLevel)
{
    // Down at 0 stays at 0; a plain panel with the microphone on steps the
    // microphone; broadcast steps the broadcast volume.
    sys_state_set_audio_vol(0);
    press(8);
    release(8);
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_AUDIO_VOL_SET, {0}), key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, {0})}),
              posted());

    sys_state_set_mic_state(eOS_TRUE);
    sys_state_set_mic_vol(10);
    press(7);
    release(7);
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_MIC_VOL_SET, {11}), key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {0})}), posted());

    SetPanelType(PANEL_TYPE_WITH_LCD);
    press(7);
    release(7);
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_AUDIO_VOL_SET, {1}), key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {0})}), posted());

    // The microphone keys: channel 1 of the external audio device.
    press(33);
    release(33);
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_MIC_VOL_SET, {9}), key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, {1})}), posted());

    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    {
        auto brd = sys_state_get_dgt_brd();
        brd->sessionId = 7;
    }
    press(7);
    release(7);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, {1})}, posted());
    {
        auto brd = sys_state_get_dgt_brd();
        brd->sessionId = 0;
    }
}

TEST_F(PanelKeysTest, VolumeKeysIgnoredWithoutASourceOrWithOnlyTheAmplifier)
{
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_NONE);
    press(7);
    run_ms(400);
    release(7);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);  // no session
    press(7);
    release(7);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    sys_state_set_only_aud_amp_on_flag(eOS_TRUE);
    press(7);
    release(7);
    EXPECT_EQ(V{}, posted());
    EXPECT_EQ(0, CntCtrlGetLed(LED_VOL_UP));
}

TEST_F(PanelKeysTest, ProjectorKeyOnAPlainPanelMustBeHeld400ms)
{
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
    press(4);
    run_ms(1000);
    release(4);
    EXPECT_EQ(V{}, posted());

    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
    press(4);
    run_ms(200);
    release(4);
    run_ms(1000);
    EXPECT_EQ(V{}, posted());

    press(4);
    run_ms(400);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_CLOSE_PRJ)}, posted());
    release(4);

    // An LCD panel acts at the press.
    SetPanelType(PANEL_TYPE_WITH_LCD);
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    press(4);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_OPEN_PRJ)}, posted());
    release(4);
}

TEST_F(PanelKeysTest, PcPowerKeyShortAndLongPressOnBoard4)
{
    CntSetBoardVersion(4);
    CntCtrlSetLed(LED_ALL_IN_ONE_PC_PWR, 1);
    press(2);
    run_ms(1000);
    release(2);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PC_PWR_CTRL, {0})}, posted());

    press(2);
    run_ms(2000);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PC_PWR_CTRL, {2})}, posted());
    release(2);
    EXPECT_EQ(V{}, posted());

    // PC off: the short press switches it on.
    CntCtrlSetLed(LED_ALL_IN_ONE_PC_PWR, 0);
    press(2);
    release(2);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PC_PWR_CTRL, {1})}, posted());
}

TEST_F(PanelKeysTest, KeyTwoIsNoPcKeyOffBoard4)
{
    CntSetBoardVersion(0);
    press(2);
    release(2);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO)}, posted());
}

TEST_F(PanelKeysTest, ClassOverKeyHeldHalfASecondPowersOff)
{
    press(53);
    run_ms(400);
    EXPECT_EQ(V{}, posted());
    run_ms(100);
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_PWR_OFF)}, posted());
    release(53);
}

TEST_F(PanelKeysTest, AnyKeyEventStopsTheRunningTimerEvenBeforeStartUpEnds)
{
    press(3);
    run_ms(300);
    sys_state_set_sys_ready_state(eOS_FALSE);
    press(5);  // ignored, but the power key's timer is stopped
    run_ms(1000);
    EXPECT_EQ(V{}, posted());
}

TEST_F(PanelKeysTest, APressOfASecondKeyReleasesTheFirst)
{
    // The panel reports key 7 (volume up) and then 9 (mute) without a
    // release: 7 is released (its repeat stops, its LED goes off).
    PanelKeyReport(7, eOS_TRUE);
    EXPECT_EQ(7, PanelCurrentKey());
    PanelKeyReport(9, eOS_TRUE);
    EXPECT_EQ(0, CntCtrlGetLed(LED_VOL_UP));
    EXPECT_EQ(9, PanelCurrentKey());
    run_ms(1000);
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_AUDIO_VOL_SET, {31}), key_msg(eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {0}),
                 key_msg(eSVC_MSG_TYPE_AUDIO_MUTE_ON)}),
              posted());

    // A release of a key not held is dropped but forgets the held key.
    CntCtrlSetLed(LED_VOL_UP, 1);
    PanelKeyReport(7, eOS_FALSE);
    EXPECT_EQ(1, CntCtrlGetLed(LED_VOL_UP));
    EXPECT_EQ(0, PanelCurrentKey());
}

}  // namespace
