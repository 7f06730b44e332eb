// Lite index over an MPEG system index.
#include "platform/media_sdk/lite_index.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/media_sdk/sdk_internal.h"

// Walks the entries of a system index one at a time in either direction, keeping only a cursor and
// a borrowed pointer to the index. The caller opens the object, starts trick play to set cursor
// and direction, then asks for entries until an error comes back. Closing frees just this object,
// so the index has to stay open as long as it is in use. The read size is shared by the whole
// process, not kept per object.
struct RMLiteIndex {
    RMMpegSystemIndex* index;
    bool started;
    bool forward;
    RMint64 next;  // entry handed out next
};

namespace {
constexpr RMuint32 kDefaultReadSize = 0x10000;
std::atomic<RMuint32> gReadSize{kDefaultReadSize};
}  // namespace

namespace sdk {
void reset_lite_index_options()
{
    gReadSize = kDefaultReadSize;
}
}  // namespace sdk

RMstatus RMLiteIndex_setopt(RMuint32 option, RMuint32 value)
{
    sdk::trace("RMLiteIndex_setopt", std::to_string(option) + " " + std::to_string(value));
    RMstatus st = sdk::fault("RMLiteIndex_setopt");
    if (st != RM_OK) return st;
    if (option != LiteIndexOption_readsize || value == 0) return RM_PARAMETER_OUT_OF_RANGE;
    gReadSize = value;
    return RM_OK;
}

RMuint32 RMLiteIndex_getopt(RMuint32 option)
{
    // 0 marks an unknown option and can't be mistaken for a stored size, because the setter
    // refuses 0.
    return option == LiteIndexOption_readsize ? gReadSize.load() : 0;
}

RMstatus RMLiteIndex_open(struct RMMpegSystemIndex* pIndex, struct RMLiteIndex** ppLiteIndex)
{
    if (pIndex == nullptr || ppLiteIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLiteIndex_open");
    RMstatus st = sdk::fault("RMLiteIndex_open");
    if (st != RM_OK) return st;
    auto* lite = new (std::nothrow) RMLiteIndex{pIndex, false, true, 0};
    if (lite == nullptr) return RM_FATALOUTOFMEMORY;
    *ppLiteIndex = lite;
    return RM_OK;
}

RMstatus RMLiteIndex_close(struct RMLiteIndex* pLiteIndex)
{
    if (pLiteIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLiteIndex_close");
    delete pLiteIndex;
    return RM_OK;
}

RMstatus RMLiteIndex_init_trickmode(struct RMLiteIndex* pLiteIndex, RMbool forward)
{
    if (pLiteIndex == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("RMLiteIndex_init_trickmode", forward ? "forward" : "backward");
    RMstatus st = sdk::fault("RMLiteIndex_init_trickmode");
    if (st != RM_OK) return st;
    RMuint32 at = 0;
    if (RMMpegSystemIndex_get_position(pLiteIndex->index, &at) == RM_OK) {
        pLiteIndex->next = at;
    } else {
        // With no position and an empty index, backward gives 0 - 1 = -1, which the next call
        // reports as the end.
        pLiteIndex->next = forward ? 0 : static_cast<RMint64>(RMMpegSystemIndex_get_entry_count(pLiteIndex->index)) - 1;
    }
    pLiteIndex->forward = forward != 0;
    pLiteIndex->started = true;
    return RM_OK;
}

RMstatus RMLiteIndex_next_iframe(struct RMLiteIndex* pLiteIndex, struct RMMpegSystemIndexEntry* pEntry)
{
    if (pLiteIndex == nullptr || pEntry == nullptr) return RM_FATALINVALIDPOINTER;
    // The sign must be tested before the cast below, which would turn -1 into a huge entry number.
    if (!pLiteIndex->started || pLiteIndex->next < 0) return RM_ERROR;
    RMstatus st = RMMpegSystemIndex_get_entry(pLiteIndex->index, static_cast<RMuint32>(pLiteIndex->next), pEntry);
    if (st != RM_OK) return RM_ERROR;
    // The cursor moves only after a successful read. Going backward from entry 2 hands out 2, 1
    // and 0, then rests at -1.
    pLiteIndex->next += pLiteIndex->forward ? 1 : -1;
    return RM_OK;
}
