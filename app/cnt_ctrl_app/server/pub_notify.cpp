/*
 * Builds the notification and hands it to pub_send, which also releases it.
 */
#include "app/cnt_ctrl_app/server/pub_notify.h"

#include "app/cnt_ctrl_app/server/pub_send.h"
#include "app/cnt_ctrl_app/server/srv_requests.h"

void PubDevNotifyReportToLocalServer(tDevNotifyReport notifyData)
{
    pub_send(GenDevNotifyReportJson(notifyData), true, nullptr);
}
