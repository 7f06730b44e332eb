// Runtime state record: plain pairs keep their own field, and the accessors
// with behaviour of their own follow their rules.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

// Checks the runtime state record through its setters and getters, starting each test from a
// cleared record. Plain pairs must give back what was stored, while other getters compute their
// answer from flag bits, a second field or the saved settings. Tests of the latter kind take a
// copy of the settings, change the fields they need, store the copy and then read the state. The
// session record is edited in place through a guard that ends before the derived flags are read.
class StateRecordTest : public ::testing::Test {
   protected:
    void SetUp() override { state_record_clear(); }
    TempBoardRoot root_;
};

// Brings setters and getters of different types to one uint32_t shape, so that a single loop can
// drive them. The name only labels a failure.
struct Pair {
    const char* name;
    std::function<void(uint32_t)> set;
    std::function<uint32_t()> get;
};

// T is the setter's parameter type; the cast is needed because a uint32_t does not convert to an
// enum by itself. This is a macro because #getF turns the getter's name into the label text.
#define PAIR(setF, getF, T)                                                                              \
    Pair                                                                                                 \
    {                                                                                                    \
#getF, [](uint32_t v) { setF(static_cast<T>(v)); }, [] { return static_cast<uint32_t>(getF()); } \
    }

// Every pair gets a distinct value; a pair wired to another pair's field shows
// up as a wrong value afterwards.
TEST_F(StateRecordTest, PlainPairsKeepTheirOwnField)
{
    // Rows must be independent of each other. A getter whose answer depends on another field, such
    // as the server address with its sniffer flag, needs a test of its own, since the loop sets
    // everything before it reads.
    std::vector<Pair> pairs = {
        PAIR(sys_state_set_cur_proj, sys_state_get_cur_proj, ePrjInputType),
        PAIR(sys_state_set_cur_cnt_mon, sys_state_get_cur_cnt_mon, ePrjInputType),
        PAIR(sys_state_set_def_av, sys_state_get_def_av, eAvSrcType),
        PAIR(sys_state_set_cur_audio, sys_state_get_cur_audio, eAudiotType),
        PAIR(sys_state_set_screen_state, sys_state_get_screen_state, eScrScrollStat),
        PAIR(sys_state_set_project_state, sys_state_get_project_state, eCntCtrlPrjPwrStat),
        PAIR(sys_state_set_hdbt_project_state, sys_state_get_hdbt_project_state, eCntCtrlPrjPwrStat),
        PAIR(sys_state_set_audio_vol, sys_state_get_audio_vol, uint8_t),
        PAIR(sys_state_set_mic_vol, sys_state_get_mic_vol, uint8_t),
        PAIR(sys_state_set_mute, sys_state_get_mute, eOsBool),
        PAIR(sys_state_set_mic_state, sys_state_get_mic_state, eOsBool),
        PAIR(sys_state_set_sys_power, sys_state_get_sys_power, eOsBool),
        PAIR(sys_state_set_proj_lamp, sys_state_get_proj_lamp, eOsBool),
        PAIR(sys_state_set_hdbt_proj_lamp, sys_state_get_hdbt_proj_lamp, eOsBool),
        PAIR(sys_state_set_proj_lamp_time, sys_state_get_proj_lamp_time, uint32_t),
        PAIR(sys_state_set_sys_time, sys_state_get_sys_time, uint32_t),
        PAIR(sys_state_set_proj_time, sys_state_get_proj_time, uint32_t),
        PAIR(sys_state_set_cur_brd_vol, sys_state_get_cur_brd_vol, uint8_t),
        PAIR(sys_state_set_ext_lock_state, sys_state_get_ext_lock_state, eOsBool),
        PAIR(sys_state_set_lock_state, sys_state_get_lock_state, eOsBool),
        PAIR(sys_state_set_sys_ready_state, sys_state_get_sys_ready_state, eOsBool),
        PAIR(sys_state_set_ext_audio_state, sys_state_get_ext_audio_state, eOsBool),
        PAIR(sys_state_set_ang_pc_audio_state, sys_state_get_ang_pc_audio_state, eOsBool),
        PAIR(sys_state_set_cur_all_in_one_pc_mon, sys_state_get_cur_all_in_one_pc_mon, eHdmiInputType),
        PAIR(sys_state_set_cur_disp_resolution, sys_state_get_cur_disp_resolution, uint8_t),
        PAIR(sys_state_set_pc_door_lock_state, sys_state_get_pc_door_lock_state, eOsBool),
        PAIR(sys_state_set_cur_hdmi_audio_flag, sys_state_get_cur_hdmi_audio_flag, eOsBool),
        PAIR(sys_state_set_cur_embeded_edid_flag, sys_state_get_cur_embeded_edid_flag, eOsBool),
        PAIR(sys_state_set_local_ip, sys_state_get_local_ip, uint32_t),
        PAIR(sys_state_set_magic_id, sys_state_get_magic_id, uint32_t),
        PAIR(sys_state_set_cnt_local_pc_state, sys_state_get_cnt_local_pc_state, uint8_t),
        PAIR(sys_state_set_cnt_ip_talk_st, sys_state_get_cnt_ip_talk_st, cntIpTalkStatus),
        PAIR(sys_state_set_cnt_ip_talk_port, sys_state_get_cnt_ip_talk_port, uint16_t),
        PAIR(sys_state_set_cnt_ip_talk_ip, sys_state_get_cnt_ip_talk_ip, uint32_t),
        PAIR(sys_state_set_cnt_trb_st, sys_state_get_cnt_trb_st, uint32_t),
        PAIR(sys_state_set_multi_sceen_class_same_disp_flag, sys_state_get_multi_sceen_class_same_disp_flag, eOsBool),
        PAIR(sys_state_set_bak_mon_input_type, sys_state_get_bak_mon_input_type, ePrjInputType),
        PAIR(sys_state_set_cnt_all_pwr_on_flag, sys_state_get_cnt_all_pwr_on_flag, eOsBool),
        PAIR(sys_state_set_only_aud_amp_on_flag, sys_state_get_only_aud_amp_on_flag, eOsBool),
        PAIR(sys_state_set_vx63_pwr_key_flag, sys_state_get_vx63_pwr_key_flag, eOsBool),
        PAIR(sys_state_set_record_state, sys_state_get_record_state, eCntCtrlRecordStat),
        PAIR(sys_state_set_sys_telnet_ctrl, sys_state_get_sys_telnet_ctrl, eOsBool),
        PAIR(sys_state_set_connect_for_sniffer_flag, sys_state_get_connect_for_sniffer_flag, eOsBool),
        PAIR(sys_state_set_wireless_mic_online_st, sys_state_get_wireless_mic_online_st, eOsBool),
        PAIR(sys_state_set_req_logo_sync_flag, sys_state_get_req_logo_sync_flag, eOsBool),
        PAIR(sys_state_set_pc_link_try_open_pwr_flag, sys_state_get_pc_link_try_open_pwr_flag, uint8_t),
        PAIR(sys_cfg_set_ele_clock_state, sys_cfg_get_ele_clock_state, uint8_t),
        PAIR(sys_state_set_class_over_alarm_flag, sys_state_get_class_over_alarm_flag, uint8_t),
        PAIR(sys_state_set_class_over_alarm_act_flag, sys_state_get_class_over_alarm_act_flag, uint8_t),
        PAIR(sys_state_set_server_alarm_extend_time_value_sec, sys_state_get_server_alarm_extend_time_value_sec,
             uint32_t),
    };
    // Values that fit the narrowest field (one byte) yet differ per pair.
    for (size_t i = 0; i < pairs.size(); ++i) pairs[i].set(static_cast<uint32_t>(10 + i));
    // Reading starts after the last set, so a setter that overwrites an earlier row's field is
    // caught. The fifty rows hold 10 to 59, which also requires the eOsBool pairs to return the
    // raw number and not reduce it to 0 or 1.
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].get(), 10 + i) << pairs[i].name;

    // Wide fields keep all their bits.
    sys_state_set_local_ip(0xC0A80A0Bu);
    // Both bytes carry data: a field narrowed to one byte would return 0xEF.
    sys_state_set_cnt_ip_talk_port(0xBEEF);
    // A negative value checks the sign: passed through an unsigned byte, -64 would come back as
    // 192.
    sys_state_set_brd_gain(-64);
    EXPECT_EQ(sys_state_get_local_ip(), 0xC0A80A0Bu);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_port(), 0xBEEF);
    EXPECT_EQ(sys_state_get_brd_gain(), -64);
}

// The wait for a call state: at once when the state is there, else false
// once its time is up (a task woken by the setter is in the intercom's tests).
TEST_F(StateRecordTest, WaitForTheCallStateEndsAtOnceOrAfterItsTime)
{
    // A time of 0 is enough when the wanted state is already present, so the state is checked
    // before the time limit counts.
    EXPECT_TRUE(sys_state_wait_cnt_ip_talk_st(eCNT_IP_TALK_ST_IDLE, 0)) << "cleared to idle";
    EXPECT_FALSE(sys_state_wait_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING, 1));
    sys_state_set_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING);
    EXPECT_TRUE(sys_state_wait_cnt_ip_talk_st(eCNT_IP_TALK_ST_WORKING, 0));
    // Being in some other state than the wanted one is a timeout, and the failed wait leaves the
    // stored state as it was.
    EXPECT_FALSE(sys_state_wait_cnt_ip_talk_st(eCNT_IP_TALK_ST_LISTENER, 1));
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_WORKING);
}

TEST_F(StateRecordTest, NumbersOutsideTheNamesComeBackUnchanged)
{
    // Values that reach the store from files and messages unchecked.
    sys_state_set_def_av(static_cast<eAvSrcType>(0xFFFFFFFFu));
    // The store does not clamp or check enum values, so callers can get numbers that have no
    // enumerator. Code that switches on these getters needs a default branch.
    EXPECT_EQ(static_cast<uint32_t>(sys_state_get_def_av()), 0xFFFFFFFFu);
    sys_state_set_cur_proj(static_cast<ePrjInputType>(200));
    EXPECT_EQ(static_cast<uint32_t>(sys_state_get_cur_proj()), 200u);
    // 77 passes through because only ePRJ_INPUT_TYPE_VEDIO is expected to be replaced by the
    // default source, although that source was set to an odd value above.
    sys_state_set_last_proj(static_cast<ePrjInputType>(77));
    EXPECT_EQ(static_cast<uint32_t>(sys_state_get_last_proj()), 77u);
    sys_state_set_cur_all_in_one_pc_mon(static_cast<eHdmiInputType>(9));
    EXPECT_EQ(static_cast<uint32_t>(sys_state_get_cur_all_in_one_pc_mon()), 9u);
    // The top bit alone shows that the full 32 bits are kept.
    sys_state_set_record_state(static_cast<eCntCtrlRecordStat>(0x80000000u));
    EXPECT_EQ(static_cast<uint32_t>(sys_state_get_record_state()), 0x80000000u);
}

TEST_F(StateRecordTest, ByteWideGettersReturnTheLowByte)
{
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_CLOSING);
    // Written as a plain number to pin the value of the enumerator as well as the getter's result.
    EXPECT_EQ(sys_state_get_cnt_local_pc_state(), 3);
    sys_state_set_lock_state(eOS_TRUE);
    EXPECT_EQ(sys_state_get_lock_state(), 1);
}

// The three troubles share one flag byte, each with its own bit, and the setters must change that
// bit alone.
TEST_F(StateRecordTest, TroubleBitsSetOnlyOnOneAndClearOnAnythingElse)
{
    struct Case {
        void (*set)(eOsBool);
        uint8_t (*get)();
        uint8_t bit;
    };
    const Case cases[] = {
        {sys_state_set_manual_trouble, sys_state_get_manual_trouble, 0x01},
        {sys_state_set_proj_trouble, sys_state_get_proj_trouble, 0x02},
        {sys_state_set_hdbt_prj_trouble, sys_state_get_hdbt_prj_trouble, 0x04},
    };
    for (const Case& c : cases) {
        // The upper four bits stand for unrelated flags. For the projector row the byte goes from
        // 0xF0 to 0xF2 and back to 0xF0.
        sys_state_set_trouble_flags(0xF0);
        c.set(eOS_TRUE);
        EXPECT_EQ(sys_state_get_trouble_flags(), 0xF0 | c.bit);
        // The getter answers 1, not the masked bit; for the third row a bare mask would give 4.
        EXPECT_EQ(c.get(), 1);
        c.set(static_cast<eOsBool>(2));  // not 1: clears
        EXPECT_EQ(sys_state_get_trouble_flags(), 0xF0);
        EXPECT_EQ(c.get(), 0);
    }
}

TEST_F(StateRecordTest, ExtendPowerOutletsOutOfRangeAreIgnored)
{
    for (uint8_t n = 0; n < 3; ++n) sys_state_set_extend_dev_power(n, eOS_TRUE);
    // Outlets are numbered 0 to 2. With those three on, a write of false to number 5 would show up
    // if it landed on a valid outlet.
    sys_state_set_extend_dev_power(5, eOS_FALSE);
    for (uint8_t n = 0; n < 3; ++n) EXPECT_EQ(sys_state_get_extend_dev_power(n), eOS_TRUE);
    sys_state_set_extend_dev_power(3, eOS_TRUE);
    // Reading an outlet outside the range gives false, even right after an attempt to switch it
    // on.
    EXPECT_EQ(sys_state_get_extend_dev_power(3), eOS_FALSE);
    EXPECT_EQ(sys_state_get_extend_dev_power(255), eOS_FALSE);
}

TEST_F(StateRecordTest, LastProjectorInputTakesTheDefaultSourceForBroadcastVideo)
{
    // The default source has to be in place first, because the replacement is derived from it:
    // eAV_SRC_VDP turns the video input into ePRJ_INPUT_TYPE_VDP. Other inputs, such as the laptop
    // below, are kept as given.
    sys_state_set_def_av(eAV_SRC_VDP);
    sys_state_set_last_proj(ePRJ_INPUT_TYPE_VEDIO);
    EXPECT_EQ(sys_state_get_last_proj(), ePRJ_INPUT_TYPE_VDP);
    sys_state_set_last_proj(ePRJ_INPUT_TYPE_LAPTOP);
    EXPECT_EQ(sys_state_get_last_proj(), ePRJ_INPUT_TYPE_LAPTOP);
}

TEST_F(StateRecordTest, ServerAddressComesFromTheSnifferWhileItsFlagIsSet)
{
    sys_state_set_server_ip(0x0A000001);
    sys_state_set_sniffer_ip(0x0A000063);
    EXPECT_EQ(sys_state_get_server_ip(), 0x0A000001u);
    sys_state_set_connect_for_sniffer_flag(eOS_TRUE);
    EXPECT_EQ(sys_state_get_server_ip(), 0x0A000063u);
    // Going back to the first address shows that the flag merely selects between two stored fields
    // and overwrites neither.
    sys_state_set_connect_for_sniffer_flag(eOS_FALSE);
    EXPECT_EQ(sys_state_get_server_ip(), 0x0A000001u);
}

TEST_F(StateRecordTest, BroadcastSignalReadsFalseWhileAnalogBroadcastIsDisabled)
{
    central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
    // Bit 0 enables analog broadcast. ~0x01 is a negative int, so it is cast to the byte mask 0xFE
    // before use.
    cfg.auto_brdcast_cfg &= static_cast<uint8_t>(~0x01);
    set_sys_cfg(&cfg);
    sys_state_set_broadcast(eOS_TRUE);
    EXPECT_EQ(sys_state_get_broadcast(), eOS_FALSE);

    cfg.auto_brdcast_cfg |= 0x01;
    set_sys_cfg(&cfg);
    // The signal was not set again after the bit came back, so the setter keeps the value while
    // disabled and it is the getter that hides it.
    EXPECT_EQ(sys_state_get_broadcast(), eOS_TRUE);
}

TEST_F(StateRecordTest, BroadcastSessionFlagsFollowTheSessionRecord)
{
    {
        // The guard lives in its own block so that it is released before the getters below read
        // the same record.
        StoreGuard<brd_ses_desc> ses = sys_state_get_dgt_brd();
        ses->sessionId = 0x1234;
        ses->SessionType = 3;
        ses->StreamType = 0x02;
        ses->isBrdForced = eOS_TRUE;
    }
    EXPECT_EQ(sys_state_get_brd_ses_id(), 0x1234);
    EXPECT_EQ(sys_state_is_brd_forced(), eOS_TRUE);
    EXPECT_EQ(sys_get_video_brd_state(), eOS_TRUE);
    EXPECT_EQ(sys_get_vlc_brd_state(), eOS_TRUE);
    {
        StoreGuard<brd_ses_desc> ses = sys_state_get_dgt_brd();
        // Both fields change together: 3 with 0x02 makes both flags true, 2 with 0x01 makes both
        // false. The session id and the forced flag are not touched here.
        ses->SessionType = 2;
        ses->StreamType = 0x01;
    }
    EXPECT_EQ(sys_get_video_brd_state(), eOS_FALSE);
    EXPECT_EQ(sys_get_vlc_brd_state(), eOS_FALSE);
}

TEST_F(StateRecordTest, ElectricClockDefaultFollowsTheAdvancedSetting)
{
    struct Case {
        uint8_t disabled;
        uint8_t before;
        uint8_t after;
    };
    // With the clock enabled, just the disabled state moves, to on; off and offline stay. With the
    // clock disabled by the setting, on becomes disabled.
    const Case cases[] = {
        {0, eELE_CLOCK_STATE_OFF, eELE_CLOCK_STATE_OFF},
        {0, eELE_CLOCK_STATE_DISABLE, eELE_CLOCK_STATE_ON},
        {0, eELE_CLOCK_STATE_OFFLINE, eELE_CLOCK_STATE_OFFLINE},
        {1, eELE_CLOCK_STATE_ON, eELE_CLOCK_STATE_DISABLE},
    };
    for (const Case& c : cases) {
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.elecClockDisFlag = c.disabled;
        // The setting and the starting state must both be stored before the default step runs,
        // since its result depends on the two together.
        save_sys_adv_cfg(&adv);
        sys_cfg_set_ele_clock_state(c.before);
        sys_cfg_default_ele_clock_state_proc();
        EXPECT_EQ(sys_cfg_get_ele_clock_state(), c.after) << int(c.disabled) << " " << int(c.before);
    }
}

TEST_F(StateRecordTest, ClassOverAlarmTimesComeFromTheAdvancedSettings)
{
    // The three values differ from one another, so a getter that reads a neighbouring setting
    // fails. No state setter is involved; the getters follow the saved settings.
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.classOverDelay = 45;
    adv.extendClassOverDelay = 5;
    adv.delayedVoiceReminderDis = 1;
    save_sys_adv_cfg(&adv);
    EXPECT_EQ(sys_state_get_alarm_time_value_minute(), 45);
    EXPECT_EQ(sys_state_get_alarm_extend_time_value_minute(), 5);
    EXPECT_EQ(sys_state_get_class_over_alarm_voice_disable_flag(), 1);
}

TEST_F(StateRecordTest, CurrentTimeComesFromTheInjectedClock)
{
    ManualClock clock;
    clock.set_wall(1700000000);
    sys_clock_set(&clock);
    EXPECT_EQ(sys_state_get_curent_actual_time_sec(), 1700000000u);
    // The clock is a local object, so it must be taken out before the test returns or the system
    // would keep a dangling pointer. The check above is an EXPECT, which lets the test run on to
    // this line; an ASSERT could leave early.
    sys_clock_set(nullptr);
}

}  // namespace
