// The broadcast now playing, shared by the player task (descriptions from the
// stream), the broadcast receiver (clears it per session) and the readers
// (panel, state reports). Every access below takes the record's lock.
#pragma once

#include "app/cnt_ctrl_app/store/media_ctrl_info.h"

// Copies the whole record out.
void CopyBrdSessionInfo(stream_descr_info_t* out);
// Replaces the whole record.
void SetBrdSessionInfo(const stream_descr_info_t* in);
// Zeroes the record.
void ClearBrdSessionInfo();
