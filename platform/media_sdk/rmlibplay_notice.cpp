// The stand-in's stream-properties notice and accurate seek: both are traced;
// accurate seek (a file-playback feature) is refused.
#include <string>

#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_internal.h"

RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 streams, RMint32)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmliplay_internal_notify_streams_properties", std::to_string(streams));
    return RM_OK;
}

RMstatus rmlibplay_process_play_accurate_seek(struct RMLibPlayHandle* pHandle, RMuint32* pDevices)
{
    if (pHandle == nullptr || pDevices == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_process_play_accurate_seek", std::to_string(*pDevices));
    return sdk::fault("rmlibplay_process_play_accurate_seek");
}
