// Notifications to the open-API service over the local link.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/report_types.h"

// Sends "ReportDevNotify" over the local link.
void PubDevNotifyReportToLocalServer(tDevNotifyReport notifyData);
