// The framework's side of a playback handle, shared by the framework calls
// and the plug-in helpers.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/stc.h"

namespace sdk {

struct Playback {
    std::mutex mutex;
    std::condition_variable cv;
    struct RMFPProfile profile = {};
    std::deque<RMFPPlaybackCommand> queue;    // sent, not yet taken
    std::deque<RMFPCommandStatus> completed;  // done, not yet waited for
    bool taken = false;                       // the plug-in holds a command
    RMFPPlaybackCommand takenCommand = {};
    bool running = false;
    bool ended = false;
    bool closed = false;
    RMuint64 startUs = 0;
    RMuint64 durationMs = 0;
    // Valid while the plug-in runs.
    struct RMSTC* stc = nullptr;
    std::vector<RUAEvent> events;
    // The plug-in's handle: its deferred commands wait in the queue.
    const struct RMLibPlayHandle* lib = nullptr;
};

// The first queued command the plug-in may take now (the I-frame commands
// wait while the handle defers them), or the queue's end; caller holds the
// lock.
std::deque<RMFPPlaybackCommand>::iterator first_takeable(Playback* pb);

// The status a command gets when the playback ends before carrying it out:
// a Quit has reached its goal, anything else failed.
inline RMstatus status_at_end(const RMFPPlaybackCommand& c)
{
    return c.command == RMFP_Playback_command_Quit ? RM_OK : RM_ERROR;
}

// Completes the command the plug-in took; caller holds the lock.
void complete_taken(Playback* pb, RMstatus status);

// The profile's decoder, demultiplexer and FIFO callbacks of a plug-in handle.
void fill_lib_sources(struct RMLibPlayHandle* h);
// The teletext decoder's profile callbacks (teletext.cpp).
void fill_teletext(struct RMLibPlayHandle* h);
// File input: the played file's index from the options' index file and,
// with liteindex_enable, its lite index, handed to the plug-in; after the
// run, what the plug-in left of them is closed (file_index.cpp).
void open_file_indexes(struct RMLibPlayHandle* h);
void close_file_indexes(struct RMLibPlayHandle* h);
// The audio decoder source of a demultiplexing plug-in.
RMstatus demux_audio_source(struct RMLibPlaySource** ppSource);

}  // namespace sdk
