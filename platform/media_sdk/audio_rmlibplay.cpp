// Library helpers an audio plug-in calls: profile defaults, timers,
// statistics, the stop of every device and the disk control it does not need.
#include <cstring>

#include "platform/media_sdk/audio_dcc.h"
#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/sdk_internal.h"

RMstatus rmlibplay_init_audio_profile(struct RMLibPlayHandle* pHandle, struct RMLibPlayAudioProfile* pProfile)
{
    if (pHandle == nullptr || pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    memset(pProfile, 0, sizeof *pProfile);
    return RM_OK;
}

RMstatus rmlibplay_insert_common_audio_events(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_insert_common_audio_events");
    return sdk::fault("rmlibplay_insert_common_audio_events");
}

RMstatus rmlibplay_disk_control_setup(struct RMLibPlayHandle* pHandle, RMuint32, RMuint32, RMuint32)
{
    return pHandle != nullptr ? RM_OK : RM_FATALINVALIDPOINTER;
}

RMstatus rmlibplay_sleep_disk_if_running(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    if (!pHandle->disk_sleeping) {
        sdk::trace("disk sleeps");
        pHandle->disk_sleeping = 1;
    }
    return RM_OK;
}
