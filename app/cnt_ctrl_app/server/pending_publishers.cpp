#include "app/cnt_ctrl_app/server/publishers.h"

// Not built yet: the sensor settings are not reported.
void PubSensorsCfgToServer() {}
// Not built yet: the IC-card sync value is not reported.
void PubIcDataSyncCfgToServer() {}
