// The full LED refresh: every LED from the current room state.
#include "app/cnt_ctrl_app/devices/device_hooks.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_types.h"

namespace {

uint8_t prj_led_value(eCntCtrlPrjPwrStat st)
{
    switch (st) {
    case eCNT_CTRL_PRJ_PWR_STAT_WORKING:
        return 1;
    case eCNT_CTRL_PRJ_PWR_STAT_OPENING:
    case eCNT_CTRL_PRJ_PWR_STAT_CLOSING:
        return 2;
    default:
        return 0;
    }
}

bool aio_or_v30_board()
{
    const eCntArchType b = GetCntArchType();
    return b == CNT_ARCH_TYPE_ALL_IN_PC || b == CNT_ARCH_TYPE_NEW_V30_VTX || b == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

void resend(int led)
{
    CntCtrlSetLed(led, CntCtrlGetLed(led));
}

void projector_leds()
{
    CntCtrlSetLed(LED_PRJ_PWR, prj_led_value(sys_state_get_project_state()));
    CntCtrlSetLed(LED_HDBASE_PRJ, prj_led_value(sys_state_get_hdbt_project_state()));
}

// Local-action LEDs of the RF channels that allow local action.
void rf_local_act_leds()
{
    uint8_t ctrl[CNT_RF_DEV_MAX];
    {
        auto g = sys_state_get_rf_dev_ctrl();
        for (unsigned i = 0; i < CNT_RF_DEV_MAX; ++i) ctrl[i] = (*g)[i];
    }
    const bool online = IsDevOnLine() == eOS_TRUE;
    // An LCD panel shows the state in bit 7, other panels in bits 0..2.
    const uint8_t onMask = GetPanelType() == PANEL_TYPE_WITH_LCD ? 0x80 : 0x07;
    for (uint8_t i = 2; i < CNT_RF_DEV_MAX; ++i) {
        const uint8_t cmd = online ? ctrl[i] : 0xC0;
        if (RfDevCmdSuportLocalAct(cmd) != eOS_TRUE) continue;
        const uint8_t led = GetLocalAcLedTypeFromRfId(i);
        if (led == PANEL_LED_INVALID) continue;
        const uint8_t st = sys_state_get_special_rf_dev_status(i);
        CntCtrlSetLed(led, (st & onMask) != 0 ? 1 : 0);
    }
}

void screen_and_broadcast_leds()
{
    const eCntArchType b = GetCntArchType();
    if (b != CNT_ARCH_TYPE_ALL_IN_PC && b != CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        switch (sys_state_get_screen_state()) {
        case eSCR_SCROLL_STAT_UP:
            CntCtrlSetLed(LED_SCR_UP, 1);
            CntCtrlSetLed(LED_SCR_DOWN, 0);
            break;
        case eSCR_SCROLL_STAT_DOWN:
            CntCtrlSetLed(LED_SCR_DOWN, 1);
            CntCtrlSetLed(LED_SCR_UP, 0);
            break;
        case eSCR_SCROLL_STAT_IDLE:
            CntCtrlSetLed(LED_SCR_UP, 0);
            CntCtrlSetLed(LED_SCR_DOWN, 0);
            break;
        }
    }
    uint8_t brd = 0;
    if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) {
        brd = 1;
    } else if (sys_state_get_broadcast() == eOS_TRUE || sys_state_get_brd_ses_id() != 0) {
        brd = 2;
    }
    CntCtrlSetLed(LED_BRCST, brd);
}

void refresh_powered()
{
    CntCtrlSetLed(LED_POWER, sys_state_get_manual_trouble() == 1 ? 2 : 1);
    projector_leds();
    switch (sys_state_get_def_av()) {
    case eAV_SRC_PC:
        CntCtrlSetLed(LED_PC, 1);
        CntCtrlSetLed(LED_VDP, 0);
        CntCtrlSetLed(LED_LAPTOP, 0);
        break;
    case eAV_SRC_LAPTOP:
        CntCtrlSetLed(LED_LAPTOP, 1);
        CntCtrlSetLed(LED_PC, 0);
        CntCtrlSetLed(LED_VDP, 0);
        break;
    case eAV_SRC_VDP:
        CntCtrlSetLed(LED_VDP, 1);
        CntCtrlSetLed(LED_PC, 0);
        CntCtrlSetLed(LED_LAPTOP, 0);
        break;
    default:
        break;
    }
    CntCtrlSetLed(LED_SEC_DISP_VDP, 0);
    CntCtrlSetLed(LED_SEC_DISP_PC, 0);
    CntCtrlSetLed(LED_SEC_DISP_LAPTOP, 0);
    const ePrjInputType mon = sys_state_get_cur_cnt_mon();
    if (mon == ePRJ_INPUT_TYPE_VDP) {
        CntCtrlSetLed(LED_SEC_DISP_VDP, 1);
        CntCtrlSetLed(LED_MON, 1);
    } else {
        CntCtrlSetLed(mon == ePRJ_INPUT_TYPE_PC ? LED_SEC_DISP_PC : LED_SEC_DISP_LAPTOP, 1);
        CntCtrlSetLed(LED_MON, 0);
    }
    CntCtrlSetLed(LED_AUDIO_MUTE, sys_state_get_mute() == eOS_TRUE ? 1 : 0);
    CntCtrlSetLed(LED_MIC_STATE, sys_state_get_mic_state() == eOS_TRUE ? 1 : 0);
    rf_local_act_leds();
    screen_and_broadcast_leds();
    if (aio_or_v30_board()) {
        resend(LED_ALL_IN_ONE_PC_PWR);
        resend(LED_ONLY_AUDIO_AMP);
    }
    for (int led : {LED_VIDEO, LED_SAME_DISP, LED_COMMON_CLASS, LED_SMART_CLASS}) resend(led);
    InitRecDevLedState();
    up::proc_ext_linkage_pc_status(IsLinkPcOnLine() == eOS_TRUE ? 1 : 0);
    SetCntTrbShotState();
}

void refresh_unpowered()
{
    CntCtrlSetLed(LED_POWER, sys_state_get_manual_trouble() == 1 ? 4 : 3);
    for (int led : {LED_PC, LED_VDP, LED_LAPTOP, LED_MON}) CntCtrlSetLed(led, 0);
    resend(LED_MIC_STATE);
    resend(LED_AUDIO_MUTE);
    for (int led : {LED_VOL_DOWN, LED_VOL_UP, LED_SCR_DOWN, LED_SCR_UP, LED_SEC_DISP_VDP, LED_SEC_DISP_PC,
                    LED_SEC_DISP_LAPTOP, LED_ELE_LOCK}) {
        CntCtrlSetLed(led, 0);
    }
    rf_local_act_leds();
    CntCtrlSetLed(LED_BRCST, 0);
    resend(LED_VIDEO);
    projector_leds();
    screen_and_broadcast_leds();
    if (aio_or_v30_board()) {
        resend(LED_ALL_IN_ONE_PC_PWR);
        resend(LED_ONLY_AUDIO_AMP);
        CntCtrlSetLed(LED_MIC_STATE, sys_state_get_mic_state() == eOS_TRUE ? 1 : 0);
    }
    for (int led : {LED_SAME_DISP, LED_COMMON_CLASS, LED_SMART_CLASS}) CntCtrlSetLed(led, 0);
    SetCntTrbShotState();
    InitRecDevLedState();
}

}  // namespace

void CntCtrlSetLedState()
{
    if (sys_state_get_sys_power() == eOS_TRUE) {
        refresh_powered();
    } else {
        refresh_unpowered();
    }
}
