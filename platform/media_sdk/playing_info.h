// The playback library's printouts of what is playing: the playback time,
// data read and current streams, and the transport stream's PAT and PMT.
#pragma once

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/rmlibplay.h"

// Prints the playback time, the bytes read and the current stream ids
// (type and parameter name the debug request; the stand-in prints them).
RMstatus rmlibplay_demux_common_print_playing_info(struct RMLibPlayHandle* pHandle, RMint32 type, RMint32 parameter);
// Prints a PAT (at most DCC_PAT_MAX_PROGRAMS programs) and a PMT (at most
// DCC_PMT_MAX_STREAMS streams).
RMstatus print_pat(const struct DCCPATInfoType* pPat);
RMstatus print_pmt(const struct DCCPMTInfoType* pPmt);
