// The framework's option defaults and profile set-up.
#include <cstring>

#include "platform/media_sdk/rmfp.h"
#include "platform/media_sdk/sdk_internal.h"

// Gives the framework's option and profile structs their starting values before an application
// fills in its own. Options are wiped whole and then given their defaults, so this call must come
// before any option is set. A profile is only checked and stamped with a version, and needs that
// stamp before RMFPOpenHandle accepts it.
RMstatus RMFPInitOptions(struct RMFPOptions* pOptions)
{
    if (pOptions == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RMFPInitOptions");
    if (st != RM_OK) return st;
    memset(pOptions, 0, sizeof *pOptions);
    RMFPPlaybackOptions& p = pOptions->playback;
    p.speed_N = 1;
    p.speed_M = 1;
    p.send_video = 1;  // a playback feeds its decoders unless told otherwise
    p.send_audio = 1;
    p.vcxo_index = -1;
    p.close_caption_mode = RMFPCloseCaptionMode_Disabled;
    RMFPAudioOptions& a = pOptions->audio;
    a.Codec = AudioDecoder_Codec_PCM;
    a.ChannelAssign = 1;
    a.bit_per_sample = 16;
    a.PCMSamplingFrequency = 48000;
    a.SignedPCM = 1;
    a.sync_stc = 1;
    a.MsbFirst = 1;
    pOptions->picture.alpha = 0xFF;
    RMFPDemuxOptions& d = pOptions->demux;
    d.pcr_disc = -1;
    d.wait_for_pcr_time_ms = -1;
    d.pts_taken_as_pcr_offset_ms = -1;
    return RM_OK;
}

RMstatus RMFPInitProfile(struct RMFPProfile* pProfile)
{
    if (pProfile == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("RMFPInitProfile");
    if (st != RM_OK) return st;
    // The caller sets the magic first; the rest of the profile is left untouched, not cleared.
    if (pProfile->magic != RMmagic("01pf")) return RM_ERROR;
    pProfile->Version = 1;
    return RM_OK;
}
