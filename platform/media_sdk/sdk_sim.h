// Control of the software SDK for tests: the trace of calls, fault
// injection, the clock, plug-ins standing in for the program's, and the
// HDMI sink's CEC traffic.
#pragma once

#include <string>
#include <vector>

#include "platform/media_sdk/rmfp.h"

namespace media_sdk_sim {

// Forgets the trace, the faults, the plug-ins, the CEC queue and the clock.
void reset();

// Calls named here return status (for calls that hand out a pointer: fail)
// the next `times` times.
void fail(const std::string& call, RMstatus status, int times = 1);

// Every traced call since the last reset, "Name" or "Name arg" (for
// example "RMFPSendCommand 65").
std::vector<std::string> trace();
int trace_count(const std::string& entry);

// The SDK clock in microseconds (nullptr: the monotonic clock).
void set_clock(RMuint64 (*nowUs)());

// RMFPMain runs this main for the application type in place of the
// profile's.
void set_plugin(RMuint32 applicationType, RMFPPluginMain main);

// Live threads of RMCreateThread* with this name.
int thread_count(const std::string& name);

// A CEC user-control code from the TV, a play-mode or deck-control request,
// a standby or wake-up request: seen by the next rmoutput calls.
void cec_user_command(RMbool pressed, RMuint8 initiator, RMuint8 code);
void cec_play_mode(RMuint32 mode);
void cec_deck_control(RMuint32 mode);
void cec_power_request(bool standby);

// Bytes handed to RUASendData for a module since the last reset.
RMuint64 sent_bytes(RMuint32 moduleId);
// The next RUASendData calls to a module answer RM_PENDING while full.
void set_fifo_full(RMuint32 moduleId, bool full);

// The teletext decoder: a page it received (rows of text), and what its OSD
// shows after the last refresh (rows: the shown page's, when received).
void teletext_page(RMuint32 magazine, RMuint32 page, const std::vector<std::string>& rows);
struct TeletextView {
    bool visible = false;
    bool mixed = false;
    RMuint32 magazine = 0;
    RMuint32 page = 0;
    RMint64 stc = 0;
    std::vector<std::string> rows;
};
TeletextView teletext_view();

// A plug-in handle made outside a playback gets the framework's decoder and
// demultiplexer-task sources in its profile (opened on its pRUA).
void fill_lib_sources(struct RMLibPlayHandle* pHandle);

}  // namespace media_sdk_sim
