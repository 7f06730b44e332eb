#include "app/cnt_ctrl_app/server/mqtt_cmd.h"

int SendMqttStartCmdToMqttModule(int type, uint32_t serverIp, uint16_t port)
{
    (void)type;
    (void)serverIp;
    (void)port;
    return -1;
}
