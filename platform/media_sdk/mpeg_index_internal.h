// Inside the MPEG system index: the entries and the index file.
#pragma once

#include <mutex>
#include <vector>

#include "platform/media_sdk/mpeg_index.h"

struct RMMpegSystemIndex {
    std::mutex mutex;
    std::vector<RMMpegSystemIndexEntry> entries;
    RMuint64 demuxed;  // stream bytes covered
    bool positioned;
    RMuint32 position;  // entry of the last seek
    int fd;             // index file, -1 without
    bool fileReady;     // the file holds a header and exactly the entries
};

namespace sdk {
// Appends one entry (and its record to the file).
void index_add(RMMpegSystemIndex* index, const RMMpegSystemIndexEntry& entry);
}  // namespace sdk
