// The server's online state as the LAN services know it.
#pragma once

#include "platform/vos/vos.h"

// True while the server is online.
eOsBool IsDevOnLine();
// Sets the server's online state as the MQTT session learned it.
void SetDevOnLineFlag(eOsBool flag);
