// PTS of demultiplexer outputs and the display's current picture, in the
// chip's 45 kHz units.
#pragma once

#include "platform/media_sdk/demux.h"

// The last PTS an output delivered (45 kHz); RM_PENDING before the first.
RMstatus DCCShowDemuxOutputPTS(struct DCCDemuxOutput* pOutput, RMuint64* pPts);
// The last PTS (45 kHz, 0 before the first) and the bytes delivered so far.
RMstatus DCCShowDemuxLastOutputPTS(struct DCCDemuxOutput* pOutput, RMuint64* pPts, RMuint32* pBytes);
