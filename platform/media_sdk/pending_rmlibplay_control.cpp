// Playback library steps the video plug-in's Play, Stop and switches use.
#include <string>

#include "platform/media_sdk/rmlibplay_control.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

RMstatus traced(const char* call, const std::string& arg = "")
{
    sdk::trace(call, arg);
    return sdk::fault(call);
}

}  // namespace

// Not built yet: the statistics reset; only traced.
RMstatus rmlibplay_statistics_reset(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_statistics_reset");
}

// Not built yet: the text-subtitle flush; only traced.
RMstatus rmlibplay_textsubtitles_flush(struct RMLibPlayHandle* pHandle)
{
    return pHandle == nullptr ? RM_FATALINVALIDPOINTER : traced("rmlibplay_textsubtitles_flush");
}

// Not built yet: accurate seeks; the devices stay as they are.
RMstatus rmlibplay_process_play_accurate_seek(struct RMLibPlayHandle* pHandle, RMuint32* pDevices)
{
    if (pHandle == nullptr || pDevices == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmlibplay_process_play_accurate_seek", std::to_string(*pDevices));
}

// Not built yet: seeks in a file input; a playback without a file refuses.
RMstatus rmlibplay_demux_common_seek_in_file(struct RMLibPlayHandle* pHandle, struct RMLibPlaySeek* pSeek,
                                             RMbool /*accurate*/)
{
    if (pHandle == nullptr || pSeek == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = traced("rmlibplay_demux_common_seek_in_file", std::to_string(pSeek->position));
    if (st != RM_OK) return st;
    return pHandle->file != nullptr ? RM_OK : RM_ERROR;
}

// Not built yet: see rmlibplay_demux_common_seek_in_file.
RMstatus rmlibplay_demux_common_seek_in_file_to_last_decoded_unit(struct RMLibPlayHandle* pHandle, RMuint32 which,
                                                                  RMbool /*accurate*/)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmlibplay_demux_common_seek_in_file_to_last_decoded_unit", std::to_string(which));
}

// Not built yet: the stream-properties notice; only traced.
RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 mask)
{
    if (pHandle == nullptr) return RM_FATALINVALIDPOINTER;
    return traced("rmliplay_internal_notify_streams_properties", std::to_string(mask));
}
