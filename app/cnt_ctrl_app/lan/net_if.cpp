#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/lan/settings_rx.h"

// Not built yet: of the LAN tasks only the settings-datagram receiver runs.
int CtrlNetIfModuleInit()
{
    StartCntCgiInfoRcvTask();
    return 0;
}
