#include "app/cnt_ctrl_app/lan/settings_rx.h"

// Not built yet: the settings datagram receiver does not run.
void* CntCgiInfoRcvTask(void*)
{
    return nullptr;
}
