// The system time clock: a software clock of 90 kHz (or any resolution)
// that runs at a set speed from a set time, read from the SDK's clock.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RMSTC;

RMstatus RMSTCOpen(struct RMSTC** ppStc);
RMstatus RMSTCClose(struct RMSTC* pStc);
// Resolution of the clock's own time (ticks per second); 90000 at open.
RMstatus RMSTCSetTimeResolution(struct RMSTC* pStc, RMuint32 ticksPerSecond);
RMstatus RMSTCGetTimeResolution(struct RMSTC* pStc, RMuint32* pTicksPerSecond);
// Sets the time, given in ticks of resolution.
RMstatus RMSTCSetTime(struct RMSTC* pStc, RMint64 time, RMuint32 resolution);
// The time in ticks of resolution.
RMstatus RMSTCGetTime(struct RMSTC* pStc, RMint64* pTime, RMuint32 resolution);
// Stopped and paused clocks keep their time; stop also rewinds nothing.
RMstatus RMSTCPlay(struct RMSTC* pStc);
// True while the clock runs.
RMbool RMSTCIsPlaying(struct RMSTC* pStc);
RMstatus RMSTCPause(struct RMSTC* pStc);
RMstatus RMSTCStop(struct RMSTC* pStc);
// Speed N/M (N > 0, M > 0).
RMstatus RMSTCSetSpeed(struct RMSTC* pStc, RMint32 N, RMuint32 M);
