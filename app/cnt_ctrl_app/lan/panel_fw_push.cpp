#include "app/cnt_ctrl_app/lan/panel_fw_push.h"

eOsBool isPanelLogoNeedUpgrade()
{
    return eOS_FALSE;
}
