#include "app/cnt_ctrl_app/lan/p2p_channel.h"

eOsBool IsP2pSendDataFlag()
{
    return eOS_FALSE;
}

void DevP2PConnTimeTick() {}
