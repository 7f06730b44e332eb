// TS out: a transport-stream output port fed by one TS output of the
// demultiplexer. This build writes each port's packets to
// $BOARD_ROOT/run/tsout<index>.ts (188-byte packets, or 192 with a 4-byte
// big-endian arrival time stamp in ATS mode).
#pragma once

#include "platform/media_sdk/rm_types.h"

struct DCCDemuxTask;
struct DCCDemuxOutput;
struct DCCTSOutEntry;

struct DCCTSOutProfile {
    RMuint32 Type;  // port type; 0 is none
    RMuint32 TSOutIndex;
    RMuint32 TSOutClockSource;
    RMuint32 TSoutInternalClockDivider;
    RMuint32 ATSMode;                          // non-zero: a time stamp before each packet
    RMuint16 PcrPid;                           // 0: none
    struct DCCDemuxOutput* pDCCTSOutputEntry;  // the TS output of the task that feeds it
};

// The port takes the packets its output takes from then on; a port file
// that cannot be made leaves the port without a listener.
RMstatus DCCOpenTSOut(struct DCCDemuxTask* pTask, const struct DCCTSOutProfile* pProfile,
                      struct DCCTSOutEntry** ppEntry);
// Packets the port wrote and its PCR PID.
RMstatus DCCGetTSOutInfo(struct DCCTSOutEntry* pEntry, RMuint64* pPackets, RMuint16* pPcrPid);
// DCCSetTSOutPcrPid and DCCCloseTSOut: rmlibplay_control.h.
