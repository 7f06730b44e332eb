// Key code to key function on this board and panel.
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"

namespace {

// Keys 23 and 24 move the screen on a panel without LCD when the vx61
// screen control is on.
bool screen_keys_on_plain_panel()
{
    return GetPanelType() != PANEL_TYPE_WITH_LCD && sys_cfg_get_vx61_scn_ctrl_flag() != 0;
}

// -1: no key function.
int key_type_of(uint32_t code)
{
    return PanelKeyTypeOf(code, GetCntArchType(), screen_keys_on_plain_panel());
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
