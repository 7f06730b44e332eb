// Network video plug-in, file input: the file read, the event wait of a file
// playback and the disk control.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// A file plays (no SPI, no multicast).
bool tarvovideo_file_input(struct RMLibPlayHandle* pHandle);
// The next piece of the file into a DMA buffer (size_to_send), nothing while
// the disk sleeps or the end is reached; at the end of the file the end of
// stream is awaited. False when the loop ends.
bool tarvovideo_file_read(struct RMLibPlayHandle* pHandle);
// The event wait of a file playback in microseconds.
RMuint32 tarvovideo_file_timeout(struct RMLibPlayHandle* pHandle);
// The disk sleeps while the playback is stopped and wakes when it plays
// again with the DMA pool drained to the low level. True while it sleeps:
// the supervision pass repeats.
bool tarvovideo_disk_control(struct RMLibPlayHandle* pHandle);
