// The decoder chain: opened on an instance, its memory manager and chain
// set up, microcode loaded.
#include "platform/media_sdk/dcc.h"

#include <new>

#include "platform/media_sdk/sdk_internal.h"

// Belongs to the caller from DCCOpen until DCCClose. chain records that DCCInitChainEx succeeded,
// which DCCInitMicroCodeEx requires.
struct DCC {
    struct RUA* pRua;
    RMuint8 dramIndex;
    bool chain;
    bool microcode;
};

RMstatus DCCOpen(struct RUA* pRua, struct DCC** ppDcc)
{
    sdk::trace("DCCOpen");
    if (pRua == nullptr || ppDcc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCOpen");
    if (st != RM_OK) return st;
    *ppDcc = new (std::nothrow) DCC{pRua, 0, false, false};
    // When memory runs out the caller's pointer has been set to null.
    return *ppDcc != nullptr ? RM_OK : RM_FATALOUTOFMEMORY;
}

RMstatus DCCSetMemoryManager(struct DCC* pDcc, RMuint8 dramIndex)
{
    if (pDcc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCSetMemoryManager");
    if (st != RM_OK) return st;
    // There are two memory indexes, 0 and 1; another value leaves the earlier choice in place.
    if (dramIndex > 1) return RM_PARAMETER_OUT_OF_RANGE;
    pDcc->dramIndex = dramIndex;
    return RM_OK;
}

RMstatus DCCInitChainEx(struct DCC* pDcc, RMuint32 /*chain*/)
{
    if (pDcc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCInitChainEx");
    if (st == RM_OK) pDcc->chain = true;
    return st;
}

RMstatus DCCInitMicroCodeEx(struct DCC* pDcc, RMuint32 /*chain*/)
{
    if (pDcc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCInitMicroCodeEx");
    if (st != RM_OK) return st;
    // The chain has to be set up before microcode is loaded, otherwise the call ends with
    // RM_INVALIDMODE and microcode stays false.
    if (!pDcc->chain) return RM_INVALIDMODE;
    pDcc->microcode = true;
    return RM_OK;
}

RMstatus DCCClose(struct DCC* pDcc)
{
    sdk::trace("DCCClose");
    if (pDcc == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCClose");
    // The handle is freed whatever status is returned, so it must not be used or closed again
    // after an error.
    delete pDcc;
    return st;
}
