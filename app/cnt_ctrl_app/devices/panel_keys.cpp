// The key handler: one key event at a time turns into manager messages, at
// once or after a hold time on the one key timer.
#include <cstdio>
#include <mutex>

#include "app/cnt_ctrl_app/devices/panel_key_rules.h"
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_keys_internal.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

std::atomic<uint32_t> TimerProcArg{0};
std::atomic<bool> pcPwrLongPressOk{false};

namespace {

// Key events come from the panel receive task and the charging-stand task;
// one at a time, so a stop and re-arm of the key timer is never interleaved.
std::mutex KeyMutex;
std::atomic<tVosTmId> PanelTimeId{VOS_INVALID_TMID};
std::atomic<uint8_t> current_key{0};

constexpr uint32_t CNT_PWR_HOLD_MS = 500;
constexpr uint32_t PRJ_PWR_HOLD_MS = 400;
constexpr uint32_t PC_PWR_HOLD_MS = 2000;
constexpr uint32_t CLASS_OVER_HOLD_MS = 500;
constexpr uint32_t VOL_REPEAT_MS = 200;

constexpr uint32_t KEY_CODE_PC_PWR = 2;
constexpr uint32_t KEY_CODE_CNT_PWR = 3;

bool on(uint32_t v)
{
    return v != 0;
}

bool lcd_panel()
{
    return GetPanelType() == PANEL_TYPE_WITH_LCD;
}

void arm(uint32_t ms, tVosTimerFunc func, uint32_t arg, uint32_t ttype)
{
    TimerProcArg = arg;
    tVosTmId id = VOS_INVALID_TMID;
    if (VosEventTimer(ms, &id, func, &TimerProcArg, VOS_INVALID_QID, ttype) != 0) id = VOS_INVALID_TMID;
    PanelTimeId = id;
}

// The release of a key: what acts on it before the timer is forgotten.
void key_release_actions(uint32_t code)
{
    // The PC power key is key 2 on board 4 only.
    if (code == KEY_CODE_PC_PWR && GetCntArchType() == CNT_ARCH_TYPE_NEW_V30_VTX) {
        if (pcPwrLongPressOk.exchange(false)) return;
        uint8_t cmd = CntCtrlGetLed(LED_ALL_IN_ONE_PC_PWR) != 0 ? 0 : 1;
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: panel send PC pwr action cmd: %d", "ProcCntPwrShortPress", cmd);
        sendPcCtrlMsgToMgmt(cmd);
    } else if (code == KEY_CODE_CNT_PWR && lcd_panel() && key_room_on()) {
        CntCtrlSetLed(LED_CNT_SHORT_PRESS, 1);
    }
}

void prj_pwr_key()
{
    uint16_t action = key_prj_msg();
    if (action == 0) return;
    if (lcd_panel()) {
        WriteFlaggedEventLine(action == eSVC_MSG_TYPE_OPEN_PRJ ? "[First-Proj Open Events]: panel send"
                                                               : "[First-Proj Close Events]: panel send");
        key_post(action);
    } else {
        arm(PRJ_PWR_HOLD_MS, PrjPowerCtrlTimerProc, action, VOS_TIMER_ONE_SHOT);
    }
}

void vol_key(bool up, bool pressed)
{
    if (key_volume_locked()) return;
    const int led = up ? LED_VOL_UP : LED_VOL_DOWN;
    if (!pressed) {
        CntCtrlSetLed(led, 0);
        return;
    }
    if (!key_volume_source_ready(on(IsQm74DevType()))) return;
    CntCtrlSetLed(led, 1);
    TimerProcArg = up ? 1 : 0;
    VolCtrlTimerProc(&TimerProcArg);
    arm(VOL_REPEAT_MS, VolCtrlTimerProc, up ? 1 : 0, VOS_TIMER_PERIODIC);
}

void mic_vol_key(bool up)
{
    if (!key_volume_source_ready(false)) return;
    TimerProcArg = up ? 1 : 0;
    MicVolCtrlTimerProc(&TimerProcArg);
    arm(VOL_REPEAT_MS, MicVolCtrlTimerProc, up ? 1 : 0, VOS_TIMER_PERIODIC);
}

void hdbt_prj_key()
{
    uint16_t action = key_hdbt_prj_msg();
    if (action == 0) return;
    WriteFlaggedEventLine(action == eSVC_MSG_TYPE_OPEN_HDBT_PRJ ? "[Hdbt-Proj Open Events]: panel send"
                                                                : "[Hdbt-Proj Close Events]: panel send");
    key_post(action);
}

void ip_talk_key()
{
    uint16_t action = key_ip_talk_msg();
    if (action != 0) key_post(action);
}

void pc_pwr_key()
{
    arm(PC_PWR_HOLD_MS, PcCtrlTimerProc, CntCtrlGetLed(LED_ALL_IN_ONE_PC_PWR) != 0 ? 2 : 1, VOS_TIMER_ONE_SHOT);
    if (GetCntArchType() == CNT_ARCH_TYPE_NEW_V30_VTX && sys_cfg_is_ext_pc_linked() != 0) {
        key_post(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO);
    }
}

void source_key(uint16_t type, uint8_t src)
{
    key_post_byte(type, src);
}

void key_action(ePanelKeyType key, bool pressed)
{
    if (key == PANEL_KEY_TYPE_VOL_UP || key == PANEL_KEY_TYPE_VOL_DOWN) {
        vol_key(key == PANEL_KEY_TYPE_VOL_UP, pressed);
        return;
    }
    if (!pressed) return;
    if (key >= PANEL_KEY_TYPE_LOCAL_AC1_CTRL && key <= PANEL_KEY_TYPE_LOCAL_AC8_CTRL) {
        key_post_byte(eSVC_MSG_TYPE_LOCAL_AC_ACT, GetRfDevIdFromLocalAcKeyType(key));
        return;
    }
    if (key >= PANEL_KEY_TYPE_LOCAL_AC9_CTRL && key <= PANEL_KEY_TYPE_LOCAL_AC14_CTRL) {
        key_post_byte(eSVC_MSG_TYPE_LOCAL_AC_ACT, GetRfDevIdFromLocalAcKeyType(key));
        return;
    }
    const eCntArchType board = GetCntArchType();
    switch (key) {
    case PANEL_KEY_TYPE_SCRN_UP:
        if (key_room_on()) key_post(eSVC_MSG_TYPE_SCR_SCROLL_UP_START);
        break;
    case PANEL_KEY_TYPE_SCRN_DOWN:
        if (key_room_on()) key_post(eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START);
        break;
    case PANEL_KEY_TYPE_VIDEO:
        key_post(eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO);
        break;
    case PANEL_KEY_TYPE_CNT_PWR:
        arm(CNT_PWR_HOLD_MS, PowerCtrlTimerProc, key_power_want(), VOS_TIMER_ONE_SHOT);
        break;
    case PANEL_KEY_TYPE_PRJ_PWR:
        prj_pwr_key();
        break;
    case PANEL_KEY_TYPE_BRDCST:
        key_post(key_brdcst_msg());
        break;
    case PANEL_KEY_TYPE_MUTE:
        key_post(key_mute_msg());
        break;
    case PANEL_KEY_TYPE_MIC_AUDIO:
        key_post(key_mic_msg());
        break;
    case PANEL_KEY_TYPE_PC:
        source_key(eSVC_MSG_TYPE_VGA_PRJ_SELECT, 1);
        break;
    case PANEL_KEY_TYPE_VDP:
        source_key(eSVC_MSG_TYPE_VGA_PRJ_SELECT, 3);
        break;
    case PANEL_KEY_TYPE_LAPTOP: {
        bool pcBoard = board == CNT_ARCH_TYPE_ALL_IN_PC || board == CNT_ARCH_TYPE_ALL_IN_PC_V20;
        source_key(eSVC_MSG_TYPE_VGA_PRJ_SELECT, pcBoard && sys_state_get_def_av() == eAV_SRC_LAPTOP ? 1 : 2);
        break;
    }
    case PANEL_KEY_TYPE_MON:
        key_post(eSVC_MSG_TYPE_VGA_MON_SWITCH);
        break;
    case PANEL_KEY_TYPE_REC_START:
        key_post_byte(eSVC_MSG_TYPE_RECORD_CTRL, 2);
        break;
    case PANEL_KEY_TYPE_REC_STOP:
        key_post_byte(eSVC_MSG_TYPE_RECORD_CTRL, 3);
        break;
    case PANEL_KEY_TYPE_REC_PAUSE:
        key_post_byte(eSVC_MSG_TYPE_RECORD_CTRL, CntCtrlGetLed(LED_REC_PAUSE) != 0 ? 5 : 4);
        break;
    case PANEL_KEY_TYPE_REC_PWR_ON:
        key_post_byte(eSVC_MSG_TYPE_RECORD_CTRL, 0);
        break;
    case PANEL_KEY_TYPE_REC_PWR_OFF:
        key_post_byte(eSVC_MSG_TYPE_RECORD_CTRL, 1);
        break;
    case PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR:
        pc_pwr_key();
        break;
    case PANEL_KEY_TYPE_ALL_IN_ONE_PC_DOOR_LOCK:
        key_post(eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_OPEN);
        break;
    case PANEL_KEY_TYPE_IP_TALK:
        ip_talk_key();
        break;
    case PANEL_KEY_TYPE_MIC_VOL_UP:
    case PANEL_KEY_TYPE_MIC_VOL_DOWN:
        mic_vol_key(key == PANEL_KEY_TYPE_MIC_VOL_UP);
        break;
    case PANEL_KEY_TYPE_HDBASE_PRJ:
        hdbt_prj_key();
        break;
    case PANEL_KEY_TYPE_ELE_LOCK:
        key_post(eSVC_MSG_TYPE_ELE_LOCK);
        break;
    case PANEL_KEY_TYPE_SEC_DISP_PC:
        source_key(eSVC_MSG_TYPE_SEC_DISP_SELECT, 1);
        break;
    case PANEL_KEY_TYPE_SEC_DISP_VDP:
        source_key(eSVC_MSG_TYPE_SEC_DISP_SELECT, 3);
        break;
    case PANEL_KEY_TYPE_SEC_DISP_LAPTOP:
        source_key(eSVC_MSG_TYPE_SEC_DISP_SELECT, 2);
        break;
    case PANEL_KEY_TYPE_CNT_TRB_CNT:
        key_post_byte(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, 0);
        break;
    case PANEL_KEY_TYPE_CNT_TRB_PC:
        key_post_byte(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, 1);
        break;
    case PANEL_KEY_TYPE_CNT_TRB_PRJ:
        key_post_byte(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, 3);
        break;
    case PANEL_KEY_TYPE_CNT_TRB_AUD:
        key_post_byte(eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, 2);
        break;
    case PANEL_KEY_TYPE_ONLY_AUDIO_AMP:
        if (key_sys_enabled() && sys_state_get_only_aud_amp_on_flag() != 1) key_post(eSVC_MSG_TYPE_ONLY_AUDIO_AMP_ON);
        break;
    case PANEL_KEY_TYPE_MULT_SCN_DISP_ACT:
        if (sys_cfg_get_class_type() == 1) key_post(eSVC_MSG_TYPE_MULTI_SCN_SWITCH);
        break;
    case PANEL_KEY_TYPE_COMMON_CLASS_PWR:
    case PANEL_KEY_TYPE_SMART_CLASS_PWR:
        if (key_sys_enabled() && sys_cfg_get_class_type() == 2) {
            sys_state_set_cnt_all_pwr_on_flag(key == PANEL_KEY_TYPE_SMART_CLASS_PWR ? eOS_TRUE : eOS_FALSE);
            key_post(eSVC_MSG_TYPE_SMART_CLASS_SYS_PWR_ON);
        }
        break;
    case PANEL_KEY_TYPE_CLASS_OVER_PWR:
        if (key_sys_enabled()) arm(CLASS_OVER_HOLD_MS, CntBeforeAndAfterClasstimerProc, 0, VOS_TIMER_ONE_SHOT);
        break;
    case PANEL_KEY_TYPE_ATTEND_CLASS_PWR:
        if (key_sys_enabled()) {
            WriteFlaggedEventLine("[Sys Pwron Events]: panel send, key_val:54.");
            key_post(eSVC_MSG_TYPE_PWR_ON);
        }
        break;
    default:  // recorder VGA lock, clock, interactive, aux stream, RF control
        break;
    }
}

// One key event; KeyMutex held.
void key_event_locked(uint32_t code, bool pressed)
{
    if (code < KEY_VAL_1 || code > KEY_VAL_MAX) {
        PrintErrorLine("rcv invalid command:0x%x", code);
        return;
    }
    tVosTmId id = PanelTimeId.exchange(VOS_INVALID_TMID);
    if (id != VOS_INVALID_TMID) VosStopTime(id);
    if (!pressed) key_release_actions(code);

    if (sys_state_get_sys_ready_state() == 0) return;
    ePanelKeyType key;
    if (!on(GetKeyTypeFromPanelKeyVal(code, &key))) return;
    key_action(key, pressed);
}

}  // namespace

void RcvCommandProc(uint32_t bnt_code, eOsBool status)
{
    std::lock_guard<std::mutex> lock(KeyMutex);
    key_event_locked(bnt_code, on(status));
}

void PanelKeyReport(uint8_t code, eOsBool pressed)
{
    std::lock_guard<std::mutex> lock(KeyMutex);
    if (on(pressed)) {
        uint8_t held = current_key.load();
        if (held != 0) key_event_locked(held, false);
        current_key = code;
        key_event_locked(code, true);
    } else {
        uint8_t held = current_key.load();
        if (held != 0 && code == held) key_event_locked(code, false);
        current_key = 0;
    }
}

uint8_t PanelCurrentKey()
{
    return current_key.load();
}

int sendPcCtrlMsgToMgmt(uint8_t cmd)
{
    return PostSvcRecord(eMSG_SRC_TYPE_KEY, eSVC_MSG_TYPE_PC_PWR_CTRL, tSvcByteMsg{cmd});
}

void PanelKeysReset()
{
    std::lock_guard<std::mutex> lock(KeyMutex);
    tVosTmId id = PanelTimeId.exchange(VOS_INVALID_TMID);
    if (id != VOS_INVALID_TMID) VosStopTime(id);
    current_key = 0;
    pcPwrLongPressOk = false;
    TimerProcArg = 0;
}
