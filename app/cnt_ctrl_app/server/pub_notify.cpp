#include "app/cnt_ctrl_app/server/pub_notify.h"

void PubDevNotifyReportToLocalServer(tDevNotifyReport notifyData)
{
    (void)notifyData;
}
