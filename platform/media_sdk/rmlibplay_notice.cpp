// The stand-in's stream-properties notice (to the framework's callback) and
// accurate seek (a file-playback feature: traced and refused).
#include <cstring>
#include <string>

#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_internal.h"

RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 streams, RMint32)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmliplay_internal_notify_streams_properties", std::to_string(streams));
    // A framework without this callback is not an error, and the caller gets RM_OK.
    if (pHandle->profile.notify_current_streams_properties == nullptr) return RM_OK;
    struct RMFPStreamProperties p;
    // Clears the fields that are not set below, so the framework reads zeros there and not stack
    // contents.
    memset(&p, 0, sizeof p);
    p.valid_properties_mask = streams;
    p.audio.id = pHandle->current_audio_stream_id;
    p.audio.sample_rate = pHandle->audio_options.PCMSamplingFrequency;
    // The channel count is fixed at two, whatever the stream carries.
    p.audio.channels = 2;
    return pHandle->profile.notify_current_streams_properties(pHandle->callback_context, &p);
}

RMstatus rmlibplay_process_play_accurate_seek(struct RMLibPlayHandle* pHandle, RMuint32* pDevices)
{
    if (pHandle == nullptr || pDevices == nullptr) return RM_FATALINVALIDPOINTER;
    // *pDevices is only read, for the trace, so the caller's device mask comes back unchanged.
    sdk::trace("rmlibplay_process_play_accurate_seek", std::to_string(*pDevices));
    return sdk::fault("rmlibplay_process_play_accurate_seek");
}
