// The panel's key codes: key function by board type, and the functions' names.
#include "app/cnt_ctrl_app/devices/panel_keys.h"

namespace {

bool all_in_pc_board(eCntArchType t)
{
    return t == CNT_ARCH_TYPE_ALL_IN_PC || t == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

const char* const kKeyTypeNames[] = {
    "screen up",
    "video",
    "power",
    "projector power",
    "broadcast",
    "screen down",
    "volume up",
    "volume down",
    "mute",
    "microphone",
    "source PC",
    "source monitor",
    "source visualiser",
    "source laptop",
    "recorder start",
    "recorder pause",
    "recorder stop",
    "recorder VGA lock",
    "recorder clock",
    "recorder interactive",
    "recorder aux stream",
    "all-in-one PC power",
    "all-in-one PC door lock",
    "intercom",
    "air conditioner 1",
    "air conditioner 2",
    "air conditioner 3",
    "air conditioner 4",
    "air conditioner 5",
    "air conditioner 6",
    "air conditioner 7",
    "air conditioner 8",
    "RF control",
    "microphone volume up",
    "microphone volume down",
    "HDBaseT projector",
    "electric lock",
    "second display PC",
    "second display visualiser",
    "second display laptop",
    "trouble: controller",
    "trouble: PC",
    "trouble: projector",
    "trouble: audio",
    "air conditioner 9",
    "air conditioner 10",
    "air conditioner 11",
    "air conditioner 12",
    "air conditioner 13",
    "air conditioner 14",
    "recorder power on",
    "recorder power off",
    "audio amplifier only",
    "multi-screen display",
    "common class power",
    "smart class power",
    "class over",
    "attend class",
};
static_assert(sizeof kKeyTypeNames / sizeof kKeyTypeNames[0] == PANEL_KEY_TYPE_MAX, "one name per key function");

}  // namespace

int PanelKeyTypeOf(uint32_t code, eCntArchType board, bool screenKeys)
{
    switch (code) {
    case 1:
        return board == CNT_ARCH_TYPE_ALL_IN_PC ? -1 : PANEL_KEY_TYPE_SCRN_UP;
    case 2:
        return board == CNT_ARCH_TYPE_NEW_V30_VTX ? PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR : PANEL_KEY_TYPE_VIDEO;
    case 6:
        return board == CNT_ARCH_TYPE_ALL_IN_PC ? -1 : PANEL_KEY_TYPE_SCRN_DOWN;
    case 20:
        return PANEL_KEY_TYPE_REC_PWR_ON;
    case 21:
        return PANEL_KEY_TYPE_REC_PWR_OFF;
    case 22:
        return PANEL_KEY_TYPE_IP_TALK;
    case 23:
        if (all_in_pc_board(board)) return PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR;
        return screenKeys ? PANEL_KEY_TYPE_SCRN_UP : PANEL_KEY_TYPE_LOCAL_AC1_CTRL;
    case 24:
        if (all_in_pc_board(board)) return PANEL_KEY_TYPE_ALL_IN_ONE_PC_DOOR_LOCK;
        return screenKeys ? PANEL_KEY_TYPE_SCRN_DOWN : PANEL_KEY_TYPE_LOCAL_AC2_CTRL;
    case 31:
        return -1;
    case 32:
        return PANEL_KEY_TYPE_MIC_VOL_UP;
    case 33:
        return PANEL_KEY_TYPE_MIC_VOL_DOWN;
    case 34:
        return PANEL_KEY_TYPE_ELE_LOCK;
    case 35:
        return PANEL_KEY_TYPE_SEC_DISP_PC;
    case 36:
        return PANEL_KEY_TYPE_SEC_DISP_VDP;
    case 37:
        return board == CNT_ARCH_TYPE_NEW_V30_VTX ? PANEL_KEY_TYPE_SEC_DISP_LAPTOP : -1;
    case 38:
        return PANEL_KEY_TYPE_HDBASE_PRJ;
    case 39:
        return PANEL_KEY_TYPE_CNT_TRB_CNT;
    case 40:
        return PANEL_KEY_TYPE_CNT_TRB_PRJ;
    case 41:
        return PANEL_KEY_TYPE_CNT_TRB_PC;
    case 42:
        return PANEL_KEY_TYPE_CNT_TRB_AUD;
    default:
        break;
    }
    if (code >= 3 && code <= 5) return static_cast<int>(code) - 1;
    if (code >= 7 && code <= 19) return static_cast<int>(code) - 1;
    if (code >= 25 && code <= 30) return static_cast<int>(code) + 1;
    if (code >= 43 && code <= 48) return static_cast<int>(code) + 1;
    if (code >= 49 && code <= 54) return static_cast<int>(code) + 3;
    return -1;
}

const char* PanelKeyTypeName(ePanelKeyType type)
{
    return type >= 0 && type < PANEL_KEY_TYPE_MAX ? kKeyTypeNames[type] : "";
}
