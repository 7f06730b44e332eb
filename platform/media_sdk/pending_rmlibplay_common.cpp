// Not built yet: the library's common open of the STC and the demultiplexer
// task (here only handed out by the framework's profile) and the VCXO
// parameters (refused).
#include "platform/media_sdk/rmlibplay_common.h"

namespace {
// Borrows the STC and the demultiplexer task through callbacks in the handle's profile and gives
// them back the same way. The STC is wrapped in this static object, so the handle points at
// something that needs no freeing. Each close relies on the pointer its open stored in the handle.
RMLibPlaySource gStcSource = {};
}

RMstatus rmlibplay_demux_common_open_stc(struct RMLibPlayHandle* pHandle, RMuint32)
{
    if (pHandle == nullptr || pHandle->profile.rmlibplay_get_stc == nullptr) return RM_FATALINVALIDPOINTER;
    RMSTC* stc = nullptr;
    RMstatus st = pHandle->profile.rmlibplay_get_stc(pHandle->callback_context, &stc, 90000);
    if (st != RM_OK) return st;
    gStcSource.source = stc;
    pHandle->pSTCSource = &gStcSource;
    return RM_OK;
}

RMstatus rmlibplay_demux_common_close_stc(struct RMLibPlayHandle* pHandle)
{
    // With nothing open this succeeds, so a second close does no harm.
    if (pHandle == nullptr || pHandle->pSTCSource == nullptr) return RM_OK;
    RMstatus st = RM_OK;
    if (pHandle->profile.rmlibplay_release_stc != nullptr) {
        // The profile gets back the STC it handed out, not the wrapper around it.
        st = pHandle->profile.rmlibplay_release_stc(pHandle->callback_context,
                                                    static_cast<RMSTC*>(pHandle->pSTCSource->source));
    }
    pHandle->pSTCSource = nullptr;
    return st;
}

RMstatus rmlibplay_demux_common_open_demux_task(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr || pHandle->profile.rmlibplay_get_demux_task == nullptr) return RM_FATALINVALIDPOINTER;
    return pHandle->profile.rmlibplay_get_demux_task(pHandle->callback_context, &pHandle->pDemuxSource);
}

RMstatus rmlibplay_demux_common_close_demux_task(struct RMLibPlayHandle* pHandle)
{
    if (pHandle == nullptr || pHandle->pDemuxSource == nullptr) return RM_OK;
    RMstatus st = RM_OK;
    if (pHandle->profile.rmlibplay_release_demux_task != nullptr) {
        st = pHandle->profile.rmlibplay_release_demux_task(pHandle->callback_context, pHandle->pDemuxSource);
    }
    // Cleared even when the release fails, so the task is never released twice; the failure still
    // reaches the caller.
    pHandle->pDemuxSource = nullptr;
    return st;
}

RMstatus DCCVCXOGetParameters(void*, struct DCCVCXOParameters*)
{
    return RM_NOT_IMPLEMENTED;
}

RMstatus DCCVCXOSetParameters(void*, const struct DCCVCXOParameters*)
{
    return RM_NOT_IMPLEMENTED;
}
