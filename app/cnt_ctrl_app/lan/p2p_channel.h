// Panel-device channel and software download.
#pragma once

#include "platform/vos/vos.h"

// A transfer is running (not built yet: false); the channel time-outs of each
// tick (not built yet: nothing).
eOsBool IsP2pSendDataFlag();
void DevP2PConnTimeTick();
