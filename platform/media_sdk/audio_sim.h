// What the software SDK's audio output played, for tests: one WAV segment
// under $BOARD_ROOT/run/ per decoder opening that played anything, and the
// silence it had to put in when no data was there.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/media_sdk/rm_types.h"

namespace media_sdk_sim {

struct AudioSegment {
    std::string path;  // the WAV file
    RMuint32 rate = 0;
    RMuint64 frames = 0;  // sample frames written, silence included
    // Underruns: (first frame, frame count) of each stretch of silence put in
    // after the segment began because nothing was queued in time.
    std::vector<std::pair<RMuint64, RMuint64>> underruns;
    bool complete = false;  // the decoder was closed and the file finished
};

// Segments begun since the last audio_reset(), oldest first.
std::vector<AudioSegment> audio_segments();
// Underrun frames of a segment from frame `from` on.
RMuint64 audio_underrun_frames(const AudioSegment& segment, RMuint64 from);
void audio_reset();

}  // namespace media_sdk_sim
