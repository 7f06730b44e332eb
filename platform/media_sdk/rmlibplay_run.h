// The playback library's run helpers for demultiplexing plug-ins.
#pragma once

#include "platform/media_sdk/rmlibplay.h"

RMstatus rmliplay_internal_notify_streams_properties(struct RMLibPlayHandle* pHandle, RMuint32 streams, RMint32 id);
// May narrow the device mask while an accurate seek waits for its picture.
RMstatus rmlibplay_process_play_accurate_seek(struct RMLibPlayHandle* pHandle, RMuint32* pDevices);
