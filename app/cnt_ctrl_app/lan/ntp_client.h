// Time synchronisation while the server is offline: ntpdate against the time
// server of the network page (/opt/smp86xx/config/netAdvJsoncfg).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The time task: 5 s, then NtpClientStep and its sleeps, for ever.
void* ProcNtpClientTask(void* argP);
// One attempt while the server is offline: reads the setting, runs ntpdate
// with the address and, when the clock moved more than 2 s, sets the system
// time and posts RTC_TIME_SET to the manager. Returns the seconds to sleep
// before the next attempt: 600 after a success, else 5.
unsigned NtpClientStep();
// Nothing posted; the caller keeps its message. Always -1.
int32_t SendMsgToNtpClient(void* msgP);

// Runs argv with a time-out (proc_run's contract); tests put a stand-in.
using NtpRunner = int (*)(const std::vector<std::string>& argv, int timeout_ms);
// nullptr restores the process runner. Set before the task starts.
void ntp_client_set_runner(NtpRunner runner);
