// Inside the software SDK: trace, faults and the sink's CEC queue.
#pragma once

#include <string>

#include "platform/media_sdk/rm_types.h"
#include "platform/media_sdk/rmfp.h"

namespace sdk {

void trace(const std::string& call, const std::string& arg = "");
// RM_OK, or the status injected for the call.
RMstatus fault(const std::string& call);
RMFPPluginMain plugin_for(RMuint32 applicationType);
void thread_started(const std::string& name);
void thread_ended(const std::string& name);
bool fifo_full(RMuint32 moduleId);
void count_sent(RMuint32 moduleId, RMuint32 bytes);
// Sets a module's event and wakes its waiters (rua_memory.cpp).
void raise_event(RMuint32 moduleId, RMuint32 mask);
void clear_event(RMuint32 moduleId, RMuint32 mask);

struct CecUserCommand {
    RMbool pressed;
    RMuint8 initiator;
    RMuint8 code;
};
bool cec_pop_user_command(CecUserCommand* out);
// Pending play-mode, deck-control and power requests; false when none.
bool cec_pop_play_mode(RMuint32* mode);
bool cec_pop_deck_control(RMuint32* mode);
bool cec_pop_power_request(bool* standby);

// Properties of the demultiplexer, decoders and STC (dcc_control.cpp).
RMstatus set_playback_property(RMuint32 moduleId, RMuint32 propertyId, const void* pValue, RMuint32 size);
void reset_playback_properties();
// Forgets the teletext decoder's pages and shown page (teletext.cpp).
void teletext_reset();
// The lite index options back to their defaults (lite_index.cpp).
void reset_lite_index_options();

}  // namespace sdk
