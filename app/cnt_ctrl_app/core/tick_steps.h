// Steps of the one-second tick, split by the records they work on.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/core/mgmr_timers.h"

// Tells the trace observer about a call (name, and argument when withArg).
void tick_note(const char* name);
void tick_note_arg(const char* name, uint32_t arg);

// Calls a procedure of another module and tells the trace observer first.
#define TICK_CALL(fn, ...) (tick_note(#fn), fn(__VA_ARGS__))

// Partial device-state report with the trace note.
void tick_pub_state(uint32_t stMask);

// Microphone charging stand: keep-alive, missing-microphone alarm, time-outs
// and the state debounce.
void tick_charge_stub_step(tMgmrTimers& t);
// Auxiliary devices that stopped announcing themselves.
void tick_aux_dev_step();
// The connect-time snapshot for the local link.
void tick_local_server_step();
