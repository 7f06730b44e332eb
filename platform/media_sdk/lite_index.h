// Lite index: steps through the random-access pictures of an MPEG system
// index for I-frame trick play, forward or backward from where the index
// was last positioned.
#pragma once

#include "platform/media_sdk/mpeg_index.h"

struct RMLiteIndex;

// Library-wide lite index options. The read size (default 0x10000) is
// only kept: this lite index reads its entries from memory.
enum {
    LiteIndexOption_readsize = 1,
};

// RM_PARAMETER_OUT_OF_RANGE for an unknown option or a read size of 0.
RMstatus RMLiteIndex_setopt(RMuint32 option, RMuint32 value);
RMuint32 RMLiteIndex_getopt(RMuint32 option);

RMstatus RMLiteIndex_open(struct RMMpegSystemIndex* pIndex, struct RMLiteIndex** ppLiteIndex);
RMstatus RMLiteIndex_close(struct RMLiteIndex* pLiteIndex);
// Starts trick play in the direction at the index's position (without one:
// the first picture forward, the last backward).
RMstatus RMLiteIndex_init_trickmode(struct RMLiteIndex* pLiteIndex, RMbool forward);
// The next picture of the trick play; RM_ERROR past either end or before
// the trick play started.
RMstatus RMLiteIndex_next_iframe(struct RMLiteIndex* pLiteIndex, struct RMMpegSystemIndexEntry* pEntry);
