#include "app/cnt_ctrl_app/devices/panel_link.h"

eOsBool PanelIsVx63()
{
    return eOS_FALSE;
}

ePanelType GetPanelType()
{
    return PANEL_TYPE_WITHOUT_LCD;
}
