#include "app/cnt_ctrl_app/lan/p2p_channel.h"

eOsBool IsP2pSendDataFlag()
{
    return eOS_FALSE;
}

void DevP2PConnTimeTick() {}

void UpdateP2PStatus(uint8_t rf_dev_id, uint8_t status)
{
    (void)rf_dev_id;
    (void)status;
}

void SendP2PData(uint8_t devId, const uint8_t* data, uint32_t len)
{
    (void)devId;
    (void)data;
    (void)len;
}

// Not built yet: the port-8207 channel does not run.
void* DevP2PConnRevTask(void*)
{
    return nullptr;
}
