#include "app/cnt_ctrl_app/server/mqtt_pub.h"

// Not built yet: no MQTT client exists, nothing is published.
int mqttPubTopic(const char*, int, int, const char*, int)
{
    return -1;
}

// Not built yet: do nothing.
void PubDevOnlineSt() {}
void PubDevOfflineSt() {}
