// Key code to key function, by board type and panel model.
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"

namespace {

bool all_in_pc_board(eCntArchType t)
{
    return t == CNT_ARCH_TYPE_ALL_IN_PC || t == CNT_ARCH_TYPE_ALL_IN_PC_V20;
}

// Keys 23 and 24 move the screen on a panel without LCD when the vx61
// screen control is on.
bool screen_keys_on_plain_panel()
{
    return GetPanelType() != PANEL_TYPE_WITH_LCD && sys_cfg_get_vx61_scn_ctrl_flag() != 0;
}

// -1: no key function.
int key_type_of(uint32_t code)
{
    const eCntArchType board = GetCntArchType();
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
        return screen_keys_on_plain_panel() ? PANEL_KEY_TYPE_SCRN_UP : PANEL_KEY_TYPE_LOCAL_AC1_CTRL;
    case 24:
        if (all_in_pc_board(board)) return PANEL_KEY_TYPE_ALL_IN_ONE_PC_DOOR_LOCK;
        return screen_keys_on_plain_panel() ? PANEL_KEY_TYPE_SCRN_DOWN : PANEL_KEY_TYPE_LOCAL_AC2_CTRL;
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

}  // namespace

eOsBool GetKeyTypeFromPanelKeyVal(uint32_t keyVal, ePanelKeyType* keyTypeP)
{
    if (keyTypeP == nullptr) return eOS_FALSE;
    int t = key_type_of(keyVal);
    if (t < 0) return eOS_FALSE;
    *keyTypeP = static_cast<ePanelKeyType>(t);
    return eOS_TRUE;
}

uint8_t GetRfDevIdFromLocalAcKeyType(ePanelKeyType keyType)
{
    if (keyType >= PANEL_KEY_TYPE_LOCAL_AC1_CTRL && keyType <= PANEL_KEY_TYPE_LOCAL_AC8_CTRL) {
        return static_cast<uint8_t>(keyType - 22);
    }
    if (keyType >= PANEL_KEY_TYPE_LOCAL_AC9_CTRL && keyType <= PANEL_KEY_TYPE_LOCAL_AC14_CTRL) {
        return static_cast<uint8_t>(keyType - 34);
    }
    return 0;
}
