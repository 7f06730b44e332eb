// The hardware watchdog device ("/dev/watchdog", board path).
#pragma once

// Opens the watchdog without blocking and asks for a time-out of timeoutS
// seconds (a device that refuses the request keeps its own). The descriptor,
// or -1.
int sys_wdg_open(int timeoutS);
// One kick; a failed write is ignored (the next tick kicks again).
void sys_wdg_kick(int fd);
void sys_wdg_close(int fd);
