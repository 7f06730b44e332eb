#include "app/cnt_ctrl_app/lan/panel_fw_push.h"

eOsBool IsPanelFwUpgradeTaskActive()
{
    return eOS_FALSE;
}

eOsBool isPanelLogoNeedUpgrade()
{
    return eOS_FALSE;
}

uint32_t getPanelLogoSyncValue()
{
    return 0;
}
