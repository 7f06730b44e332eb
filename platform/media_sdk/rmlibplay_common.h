// The playback library's common opening and closing of the STC and the
// demultiplexer task for demultiplexing plug-ins, and the VCXO parameters.
#pragma once

#include "platform/media_sdk/rmlibplay.h"

RMstatus rmlibplay_demux_common_open_stc(struct RMLibPlayHandle* pHandle, RMuint32 enable);
RMstatus rmlibplay_demux_common_close_stc(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_demux_common_open_demux_task(struct RMLibPlayHandle* pHandle);
RMstatus rmlibplay_demux_common_close_demux_task(struct RMLibPlayHandle* pHandle);

struct DCCVCXOParameters {
    RMint32 PPMLimit;
    RMint32 PPMPerHourLimit;
};
RMstatus DCCVCXOGetParameters(void* pVCXO, struct DCCVCXOParameters* pParameters);
RMstatus DCCVCXOSetParameters(void* pVCXO, const struct DCCVCXOParameters* pParameters);
