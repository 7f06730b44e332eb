// The LED state table, the wire codes and the LED command (0x02).
#include "app/cnt_ctrl_app/devices/panel_led.h"

#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"

namespace {

// Written by every task that sets an LED; single bytes.
std::atomic<uint8_t> CntLedState[PANEL_LED_NUM] = {};

constexpr uint8_t kLedCmd = 0x02;

bool all_in_one_board(eCntArchType board)
{
    return board == CNT_ARCH_TYPE_ALL_IN_PC || board == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

// A panel without LCD whose screen keys are in use (vx61 screen control).
bool plain_panel_with_screen_keys()
{
    return GetPanelType() != PANEL_TYPE_WITH_LCD && sys_cfg_get_vx61_scn_ctrl_flag() != 0;
}

ePanelLedVal code(int v)
{
    return static_cast<ePanelLedVal>(v);
}

struct LedStartValues {
    LedStartValues() { CntCtrlInitLedState(); }
};
const LedStartValues kStart;

}  // namespace

ePanelLedVal GetLedValFromLedType(int led)
{
    const eCntArchType board = GetCntArchType();
    const bool aio = all_in_one_board(board);
    if (led == LED_SCR_UP || led == LED_SCR_DOWN) {
        if (aio) return LED_VAL_MAX;
        if (plain_panel_with_screen_keys()) return code(led == LED_SCR_UP ? 23 : 24);
        return code(led);
    }
    if (led == LED_LOCAL_AC1_CTRL || led == LED_LOCAL_AC2_CTRL) {
        if (plain_panel_with_screen_keys()) return LED_VAL_MAX;
        return code(led == LED_LOCAL_AC1_CTRL ? 23 : 24);
    }
    switch (led) {
    case LED_NONE:
    case LED_REC_INTERACTIVE:
    case LED_REC_AUX_STREAM:
        return LED_VAL_MAX;
    case LED_ALL_IN_ONE_PC_PWR:
        if (board == CNT_ARCH_TYPE_NEW_V30_VTX) return code(2);
        return aio ? code(23) : LED_VAL_MAX;
    case LED_ALL_IN_ONE_PC_DOOR_LOCK:
        return aio ? code(24) : LED_VAL_MAX;
    case LED_IP_TALK:
        return code(22);
    case LED_HDBASE_PRJ:
        return code(38);
    case LED_REC_PWR_ON:
        return code(20);
    case LED_REC_PWR_OFF:
        return code(21);
    default:
        break;
    }
    if (led >= LED_POWER && led <= LED_REC_CLOCK) return code(led);
    if (led >= LED_LOCAL_AC3_CTRL && led <= LED_LOCAL_AC8_CTRL) return code(led - 2);
    if (led >= LED_ELE_LOCK && led <= LED_CNT_SHORT_PRESS) return code(led - 3);
    if (led >= LED_CNT_TRB_CNT && led <= LED_LOCAL_AC14_CTRL) return code(led);
    if (led >= LED_ONLY_AUDIO_AMP && led <= LED_CLASS_OVER) return code(led - 2);
    return LED_VAL_MAX;
}

void CntCtrlSetLed(int led, uint8_t status)
{
    if (led < 0 || led > LED_TYPE_MAX) return;
    const eCntArchType board = GetCntArchType();
    if (led == LED_VIDEO && board == CNT_ARCH_TYPE_NEW_V30_VTX) return;
    if (led == LED_ALL_IN_ONE_PC_PWR && !all_in_one_board(board) && board != CNT_ARCH_TYPE_NEW_V30_VTX) return;
    if (led == LED_ALL_IN_ONE_PC_DOOR_LOCK && !all_in_one_board(board)) return;
    if ((led == LED_LOCAL_AC1_CTRL || led == LED_LOCAL_AC2_CTRL) &&
        (all_in_one_board(board) || board == CNT_ARCH_TYPE_QM_XX)) {
        return;
    }
    const ePanelLedVal wire = GetLedValFromLedType(led);
    if (wire == LED_VAL_MAX) return;
    CntLedState[led].store(status);
    if (!panel_tx_new_protocol()) return;
    const uint8_t payload[4] = {3, kLedCmd, static_cast<uint8_t>(wire), status};
    panel_tx_send(payload, sizeof payload);
}

uint8_t CntCtrlGetLed(int led)
{
    if (led < 0 || led > LED_TYPE_MAX) return 0;
    return CntLedState[led].load();
}

void CntCtrlInitLedState()
{
    for (auto& v : CntLedState) v.store(0);
    CntLedState[LED_REC_STOP].store(1);
    CntLedState[LED_REC_PWR_OFF].store(1);
}

uint8_t GetLocalAcLedTypeFromRfId(uint8_t rfId)
{
    if (rfId >= 2 && rfId <= 9) return static_cast<uint8_t>(LED_LOCAL_AC1_CTRL + rfId - 2);
    if (rfId >= 10 && rfId <= 15) return static_cast<uint8_t>(LED_LOCAL_AC9_CTRL + rfId - 10);
    return PANEL_LED_INVALID;
}

void InitRecDevLedState()
{
    for (int led : {LED_REC_START, LED_REC_PAUSE, LED_REC_STOP, LED_REC_PWR_ON, LED_REC_PWR_OFF}) {
        CntCtrlSetLed(led, CntCtrlGetLed(led));
    }
}

void SetCntTrbShotState()
{
    const uint32_t trb = sys_state_get_cnt_trb_st();
    CntCtrlSetLed(LED_CNT_TRB_CNT, (trb & 0x1) ? 1 : 0);
    CntCtrlSetLed(LED_CNT_TRB_PC, (trb & 0x2) ? 1 : 0);
    CntCtrlSetLed(LED_CNT_TRB_PRJ, (trb & 0x8) ? 1 : 0);
    CntCtrlSetLed(LED_CNT_TRB_AUD, (trb & 0x4) ? 1 : 0);
}
