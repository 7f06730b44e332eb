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
    return sdk::fault("rmlibplay_insert_common_audio_events");
}

RMstatus rmlibplay_init_playback_timer(struct RMLibPlayHandle* pHandle, RMbool /*seekSupported*/)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    return sdk::fault("rmlibplay_init_playback_timer");
}

RMstatus rmlibplay_statistics_reset(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    pHandle->statistics.data_read = 0;
    return RM_OK;
}

RMstatus rmlibplay_stop_all(struct RMLibPlayHandle* pHandle)
{
    sdk::trace("rmlibplay_stop_all");
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    return rmlibplay_stc_stop(pHandle);
}

RMstatus rmlibplay_disk_control_setup(struct RMLibPlayHandle* pHandle, RMuint32, RMuint32, RMuint32)
{
    return pHandle != nullptr ? RM_OK : RM_FATALINVALIDPOINTER;
}

RMstatus rmlibplay_sleep_disk_if_running(struct RMLibPlayHandle* pHandle)
{
    return pHandle != nullptr ? RM_OK : RM_FATALINVALIDPOINTER;
}

RMstatus rmlibplay_resume_disk_if_sleeping(struct RMLibPlayHandle* pHandle)
{
    return pHandle != nullptr ? RM_OK : RM_FATALINVALIDPOINTER;
}

RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 which)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    if (pHandle->profile.notify_current_streams_properties == nullptr) return RM_OK;
    struct RMFPStreamProperties p;
    memset(&p, 0, sizeof p);
    p.valid_properties_mask = which;
    p.audio.id = pHandle->current_audio_stream_id;
    p.audio.sample_rate = pHandle->audio_options.PCMSamplingFrequency;
    p.audio.channels = 2;
    return pHandle->profile.notify_current_streams_properties(pHandle->callback_context, &p);
}

RMstatus rmlibplay_internal_set_audio_pitch(struct RMLibPlayHandle* pHandle, RMint32 pitch)
{
    sdk::trace("rmlibplay_internal_set_audio_pitch", std::to_string(pitch));
    return pHandle != nullptr ? RM_OK : RM_FATALINVALIDPOINTER;
}
