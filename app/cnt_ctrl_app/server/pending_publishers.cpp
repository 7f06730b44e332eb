#include "app/cnt_ctrl_app/server/publishers.h"

// Not built yet: publishes nothing.
void PubSensorsCfgToServer() {}
void PubHuaWeiScreenCfgToServer() {}
void PubIcDataSyncCfgToServer() {}
