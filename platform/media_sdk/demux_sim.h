// Test view of the library's demultiplexing side: the profile the audio
// decoder was opened with and the custom PID filters of a playback.
#pragma once

#include <vector>

#include "platform/media_sdk/rmlibplay_custom_pid.h"
#include "platform/media_sdk/rmlibplay_demux.h"

namespace media_sdk_sim {

// The profile of the audio decoder opened by
// rmlibplay_demux_common_open_audio_decoder; false while none is open.
bool demux_audio_profile(struct RMLibPlayAudioProfile* pProfile);

struct CustomPIDFilter {
    RMFPCustomPIDParameters parameters;
    std::vector<PSFMatchSection_type> sections;
};
std::vector<CustomPIDFilter> custom_pid_filters(const struct RMLibPlayHandle* pHandle);

}  // namespace media_sdk_sim

namespace sdk {

// Keeps (nullptr: forgets) the demultiplexing audio decoder's profile.
void keep_demux_audio_profile(const struct RMLibPlayAudioProfile* pProfile);
// Drops the playback's custom PID filters (its demultiplexer task closed).
void drop_custom_pid_filters(const struct RMLibPlayHandle* pHandle);

}  // namespace sdk
