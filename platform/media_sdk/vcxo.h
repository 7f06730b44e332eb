// VCXO of a system time clock and the STC compensation that keeps the clock
// on the stream's PCR: a correction in ppm, bounded by the VCXO's limits,
// applied as the STC speed once the start delay has passed.
#pragma once

#include "platform/media_sdk/rmlibplay_common.h"

struct RMSTC;
struct RMLibPlaySource;

struct DCCVCXOStcCompParameters {
    struct RMLibPlaySource* pDemuxSource;  // the demultiplexer whose PCR leads
    RMuint32 StartDelayMs;
    RMuint32 NbDecoderModuleId;
    RMuint32 DecoderModuleId[10];
    RMbool BoostEnabled;
    RMuint32 BoostFifoLowLevel;
    RMuint32 BoostTimeMs;
};

// The VCXO is the STC's own: each call names the clock (the STC source's
// source); DCCVCXOGetParameters and DCCVCXOSetParameters (PPM limits) take
// it the same way.
RMstatus DCCVCXOStcCompSetParameters(struct RMSTC* pStc, const struct DCCVCXOStcCompParameters* pParameters);
// Starts the compensation (RM_INVALIDMODE before its parameters are set).
RMstatus DCCVCXOStcCompStart(struct RMSTC* pStc);
// One step: after the start delay, the STC speed is corrected towards the
// demultiplexer's last PCR. RM_OK also while stopped or waiting.
RMstatus DCCVCXOStcCompRun(struct RMSTC* pStc);
RMstatus DCCVCXOStcCompStop(struct RMSTC* pStc);

// What the compensation of a clock holds (tests and traces).
struct DCCVCXOStcCompState {
    RMbool configured;
    RMbool running;
    struct DCCVCXOStcCompParameters parameters;
    RMint32 correctionPpm;
    RMuint32 runs;
};
RMstatus DCCVCXOStcCompGetState(struct RMSTC* pStc, struct DCCVCXOStcCompState* pState);
