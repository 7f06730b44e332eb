// Index checks for test streams: ffprobe's key-frame packets of a transport
// stream and the entries of an MPEG system index, both as {pts, offset}.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/media_sdk/mpeg_index.h"

namespace ts_test {

using IndexEntries = std::vector<std::pair<RMuint64, RMuint64>>;

// ffprobe's key-frame packets of the video: {pts, byte position}.
inline IndexEntries ffprobe_key_frames(const std::string& ts)
{
    IndexEntries out;
    std::string cmd = "ffprobe -v error -select_streams v -show_entries packet=pts,pos,flags -of csv=p=0 '" + ts + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char line[256];
    while (fgets(line, sizeof line, p) != nullptr) {
        unsigned long long pts = 0, pos = 0;
        char flags[16] = {};
        if (sscanf(line, "%llu,%llu,%15s", &pts, &pos, flags) == 3 && flags[0] == 'K') out.push_back({pts, pos});
    }
    pclose(p);
    return out;
}

inline IndexEntries index_entries(RMMpegSystemIndex* index)
{
    IndexEntries out;
    for (RMuint32 i = 0; i < RMMpegSystemIndex_get_entry_count(index); ++i) {
        RMMpegSystemIndexEntry e = {};
        RMMpegSystemIndex_get_entry(index, i, &e);
        out.push_back({e.pts, e.offset});
    }
    return out;
}

}  // namespace ts_test
