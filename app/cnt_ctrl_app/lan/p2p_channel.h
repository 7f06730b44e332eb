// Panel-device channel and software download.
#pragma once

#include "platform/vos/vos.h"

// A transfer is running (not built yet: false); the channel time-outs of each
// tick (not built yet: nothing).
eOsBool IsP2pSendDataFlag();
void DevP2PConnTimeTick();
// The device side's answer to a channel request (1 closed, 2 open). Not built
// yet: does nothing.
void UpdateP2PStatus(uint8_t rf_dev_id, uint8_t status);
// Data of a panel-side device for the PC peer. Not built yet: does nothing.
void SendP2PData(uint8_t devId, const uint8_t* data, uint32_t len);
// The port-8207 task of the panel-device channel and software download. Not
// built yet: returns at once.
void* DevP2PConnRevTask(void* argP);
