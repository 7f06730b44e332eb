// Keys that act at the press, and the keys' error and guard paths.
#include <functional>

#include "tests/app/cnt_ctrl_app/devices/panel_keys/panel_keys_fixture.h"

namespace {

using V = std::vector<KeyMsg>;

struct PressCase {
    const char* what;
    std::function<void()> room;  // state before the press
    uint32_t code;
    V want;
};

TEST_F(PanelKeysTest, KeysThatActAtThePress)
{
    const PressCase cases[] = {
        {"screen up, room off", [] {}, 1, {}},
        {"screen up, room on",
         [] { sys_state_set_sys_power(eOS_TRUE); },
         1,
         {key_msg(eSVC_MSG_TYPE_SCR_SCROLL_UP_START)}},
        {"broadcast on", [] {}, 5, {key_msg(eSVC_MSG_TYPE_BRDCST_ON)}},
        {"broadcast off",
         [] { sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST); },
         5,
         {key_msg(eSVC_MSG_TYPE_BRDCST_OFF)}},
        {"unmute", [] { sys_state_set_mute(eOS_TRUE); }, 9, {key_msg(eSVC_MSG_TYPE_AUDIO_MUTE_OFF)}},
        {"microphone on", [] {}, 10, {key_msg(eSVC_MSG_TYPE_MIC_SET_ON)}},
        {"pc", [] {}, 11, {key_msg(eSVC_MSG_TYPE_VGA_PRJ_SELECT, {1})}},
        {"vdp", [] {}, 13, {key_msg(eSVC_MSG_TYPE_VGA_PRJ_SELECT, {3})}},
        {"laptop", [] {}, 14, {key_msg(eSVC_MSG_TYPE_VGA_PRJ_SELECT, {2})}},
        {"laptop on board 3 with laptop default",
         [] {
             CntSetBoardVersion(3);
             sys_state_set_def_av(eAV_SRC_LAPTOP);
         },
         14,
         {key_msg(eSVC_MSG_TYPE_VGA_PRJ_SELECT, {1})}},
        {"recorder pause", [] {}, 16, {key_msg(eSVC_MSG_TYPE_RECORD_CTRL, {4})}},
        {"recorder resume", [] { CntCtrlSetLed(LED_REC_PAUSE, 1); }, 16, {key_msg(eSVC_MSG_TYPE_RECORD_CTRL, {5})}},
        {"recorder stop", [] {}, 17, {key_msg(eSVC_MSG_TYPE_RECORD_CTRL, {3})}},
        {"recorder vga lock", [] {}, 18, {}},
        {"recorder power off", [] {}, 21, {key_msg(eSVC_MSG_TYPE_RECORD_CTRL, {1})}},
        {"intercom without support", [] {}, 22, {}},
        {"intercom call", [] { SetCntSupportIpTalk(eOS_TRUE); }, 22, {key_msg(eSVC_MSG_TYPE_IP_TALK_CALL_ON_REQ)}},
        {"intercom listener",
         [] {
             SetCntSupportIpTalk(eOS_TRUE);
             sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_LISTENER);
         },
         22,
         {}},
        {"intercom hang up",
         [] {
             SetCntSupportIpTalk(eOS_TRUE);
             sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
         },
         22,
         {key_msg(eSVC_MSG_TYPE_IP_TALK_CALL_OFF_REQ)}},
        {"ac 1", [] {}, 23, {key_msg(eSVC_MSG_TYPE_LOCAL_AC_ACT, {2})}},
        {"ac 14", [] {}, 48, {key_msg(eSVC_MSG_TYPE_LOCAL_AC_ACT, {15})}},
        {"door lock on board 5", [] { CntSetBoardVersion(5); }, 24, {key_msg(eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_OPEN)}},
        {"hdbt projector open", [] {}, 38, {key_msg(eSVC_MSG_TYPE_OPEN_HDBT_PRJ)}},
        {"hdbt projector closing", [] { sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_CLOSING); }, 38, {}},
        {"hdbt projector close",
         [] { sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING); },
         38,
         {key_msg(eSVC_MSG_TYPE_CLOSE_HDBT_PRJ)}},
        {"second display laptop on board 4",
         [] { CntSetBoardVersion(4); },
         37,
         {key_msg(eSVC_MSG_TYPE_SEC_DISP_SELECT, {2})}},
        {"trouble projector", [] {}, 40, {key_msg(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {3})}},
        {"trouble pc", [] {}, 41, {key_msg(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {1})}},
        {"amplifier only", [] {}, 49, {key_msg(eSVC_MSG_TYPE_ONLY_AUDIO_AMP_ON)}},
        {"amplifier only, already on", [] { sys_state_set_only_aud_amp_on_flag(eOS_TRUE); }, 49, {}},
        {"amplifier only, system disabled", [] { central_ctrl_set_sys_enable_stat(0); }, 49, {}},
        {"multi-screen, plain class", [] {}, 50, {}},
        {"attend class", [] {}, 54, {key_msg(eSVC_MSG_TYPE_PWR_ON)}},
        {"projector on a qm74 box with card power-on",
         [] {
             SetPanelType(PANEL_TYPE_WITH_LCD);
             CntSetBoardVersion(8);
             // The power option applies only while the server counts as reachable.
             cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
             adv.offlinePanelPowerOnDis = 1;
             save_sys_adv_cfg(&adv);
             central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
             cfg.system_cfg = static_cast<uint8_t>(0x10 | (cfg.system_cfg & 0x0F));
             set_sys_cfg(&cfg);
         },
         4,
         {}},
    };
    for (const PressCase& c : cases) {
        SetUp();
        c.room();
        press(c.code);
        release(c.code);
        run_ms(3000);
        EXPECT_EQ(c.want, posted()) << c.what;
        CntCtrlInitLedState();
    }
}

TEST_F(PanelKeysTest, SmartClassKeysSetTheAllPowerFlag)
{
    cnt_smart_class_cfg sc{};
    sc.clasType = 2;
    save_smart_class_cfg(&sc);
    press(52);
    release(52);
    EXPECT_EQ(eOS_TRUE, sys_state_get_cnt_all_pwr_on_flag());
    press(51);
    release(51);
    EXPECT_EQ(eOS_FALSE, sys_state_get_cnt_all_pwr_on_flag());
    EXPECT_EQ((V{key_msg(eSVC_MSG_TYPE_SMART_CLASS_SYS_PWR_ON), key_msg(eSVC_MSG_TYPE_SMART_CLASS_SYS_PWR_ON)}),
              posted());
    sc.clasType = 0;
    save_smart_class_cfg(&sc);
}

TEST_F(PanelKeysTest, InvalidKeyCodesAreReportedAndUnmappedOnesIgnored)
{
    for (uint32_t code : {0u, 56u}) {
        testing::internal::CaptureStdout();
        press(code);
        std::string out = testing::internal::GetCapturedStdout();
        char want[64];
        snprintf(want, sizeof want, "Error:  rcv invalid command:0x%x", code);
        EXPECT_EQ(want, out);
    }
    for (uint32_t code : {31u, 55u}) {
        testing::internal::CaptureStdout();
        press(code);
        release(code);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
    }
    EXPECT_EQ(V{}, posted());
}

}  // namespace
