#include "app/multi_media_app/multi_media.h"

std::atomic<tVosQid> BrdReceiverQid{static_cast<tVosQid>(-1)};

namespace {
stream_descr_info_t BrdSessionInfo;
}

// Not built yet: the receiver queue and task are not created.
int BrdReceiverModuleInit()
{
    return 0;
}

int SendMsgToBrdReceiver(tBrdReceiverMsg* msg)
{
    if (msg == nullptr || BrdReceiverQid.load() == static_cast<tVosQid>(-1)) return -1;
    return VosTxQueue(BrdReceiverQid, msg) == eOD_RET_SUCCESS ? 0 : -1;
}

stream_descr_info_t* GetBrdSessionInfo()
{
    return &BrdSessionInfo;
}
