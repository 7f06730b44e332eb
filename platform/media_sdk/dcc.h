// DCC: the decoder chain on a chip instance.
#pragma once

#include "platform/media_sdk/rm_types.h"

struct RUA;
struct DCC;

RMstatus DCCOpen(struct RUA* pRua, struct DCC** ppDcc);
RMstatus DCCSetMemoryManager(struct DCC* pDcc, RMuint8 dramIndex);
RMstatus DCCInitChainEx(struct DCC* pDcc, RMuint32 chain);
RMstatus DCCInitMicroCodeEx(struct DCC* pDcc, RMuint32 chain);
RMstatus DCCClose(struct DCC* pDcc);
