// Output PTS of the demultiplexer.
#include "platform/media_sdk/demux_pts.h"

#include "platform/media_sdk/demux_internal.h"
#include "platform/media_sdk/sdk_internal.h"

// Reads the PTS kept on a demultiplexer output under its task's mutex, halving the stored 90 kHz
// value to 45 kHz. One call reports a missing PTS as a status, the other as 0 alongside the byte
// count.
RMstatus DCCShowDemuxOutputPTS(struct DCCDemuxOutput* pOutput, RMuint64* pPts)
{
    if (pOutput == nullptr || pPts == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCShowDemuxOutputPTS");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    // lastPts has no meaning until hasPts is set; after that a stored 90000 is returned as 45000.
    if (!pOutput->hasPts) return RM_PENDING;
    *pPts = pOutput->lastPts / 2;
    return RM_OK;
}

RMstatus DCCShowDemuxLastOutputPTS(struct DCCDemuxOutput* pOutput, RMuint64* pPts, RMuint32* pBytes)
{
    if (pOutput == nullptr || pPts == nullptr || pBytes == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCShowDemuxLastOutputPTS");
    if (st != RM_OK) return st;
    std::lock_guard<std::recursive_mutex> lock(pOutput->task->mutex);
    *pPts = pOutput->hasPts ? pOutput->lastPts / 2 : 0;
    *pBytes = static_cast<RMuint32>(pOutput->bytes);
    return RM_OK;
}
