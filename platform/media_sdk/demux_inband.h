// In-band commands of demultiplexer outputs: markers the demultiplexer puts
// in a TS output's flow (a discontinuity the stream announces), read from
// the output's module with RUAGetProperty.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct DCCDemuxOutput;

// Module category of demultiplexer outputs.
enum { DemuxOutputModule = 36 };
enum { RMGenericPropertyID_InbandCommandX = 4132 };  // get: the oldest InbandCommandX_type

enum {
    InbandCommandX_discontinuity = 1,  // a packet with the discontinuity indicator
};

// One in-band command, 64 bytes. RUAGetProperty answers RM_PENDING when the
// output holds none; an output keeps at most 16, later ones are dropped.
struct InbandCommandX_type {
    RMuint32 Type;
    RMuint32 Pid;
    RMuint64 PacketCount;  // TS packets the output took before this one
    RMuint8 Reserved[48];
};
static_assert(sizeof(InbandCommandX_type) == 64, "in-band command is 64 bytes");

struct DCCDemuxOutputInfo {
    RMuint32 ModuleID;  // of the output, for its in-band commands
    RMuint32 DataType;  // EMhwlibDataType_type
};

RMstatus DCCGetInfoDemuxOutput(struct DCCDemuxOutput* pOutput, struct DCCDemuxOutputInfo* pInfo);
