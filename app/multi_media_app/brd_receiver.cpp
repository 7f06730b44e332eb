#include "app/multi_media_app/multi_media.h"

std::atomic<tVosQid> BrdReceiverQid{VOS_INVALID_QID};

// Not built yet: the receiver queue and task are not created.
int BrdReceiverModuleInit()
{
    return 0;
}

int SendMsgToBrdReceiver(tBrdReceiverMsg* msg)
{
    if (msg == nullptr || BrdReceiverQid.load() == VOS_INVALID_QID) return -1;
    return VosTxQueue(BrdReceiverQid, msg) == eOD_RET_SUCCESS ? 0 : -1;
}
