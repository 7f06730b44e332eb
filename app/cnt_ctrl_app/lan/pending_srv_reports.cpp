#include "app/cnt_ctrl_app/lan/srv_reports.h"

// Not built yet: sends nothing.
void ReportCommCfgForRecToServer() {}

// Not built yet: sends nothing.
void ReportCommCfgForAirModelToServer() {}
