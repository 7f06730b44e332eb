#include "app/cnt_ctrl_app/server/cnt_server.h"

// Not built yet: the MQTT task does not run.
int MqttModuleInit()
{
    return 0;
}
