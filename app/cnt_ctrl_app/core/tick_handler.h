// The one-second tick of the manager: every countdown and periodic step of
// the room, in a fixed order.
#pragma once

#include "platform/vos/vos.h"

// Runs one tick. True when a step changed room state that the server has not
// been told about yet; the dispatcher then publishes the whole device state.
// Manager task only; takes no lock of its own.
eOsBool sys_ctrl_timer_handler();

// Observer of the procedures a tick sets off (tests and diagnostics): called
// on the manager task with the procedure's name, followed by its argument in
// brackets where it takes one ("PubDeviceStateUpdateToServer(0x2)"), just
// before the call. Null (the default) turns it off.
typedef void (*tTickTraceFn)(const char* call);
void tick_set_trace(tTickTraceFn fn);
