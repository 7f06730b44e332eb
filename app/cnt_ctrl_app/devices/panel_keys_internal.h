// State shared by the key handler and its timer callbacks.
#pragma once

#include <atomic>
#include <cstdint>

// Argument of the armed key timer; the callbacks get its address.
extern std::atomic<uint32_t> TimerProcArg;
// The PC power key's long press has fired (set on the timer task).
extern std::atomic<bool> pcPwrLongPressOk;
