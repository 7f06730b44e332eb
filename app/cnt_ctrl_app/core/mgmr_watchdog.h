// The hardware watchdog of the manager (board path /dev/watchdog).
#pragma once

// Time-out asked of the watchdog, in seconds.
constexpr int MGMR_WDG_TIMEOUT_S = 50;

// Opens the watchdog into cnt_mgmr().wdg_fd and asks for the 50 s time-out
// (a refused time-out request is ignored). 0, or -1 when it cannot be opened.
int cnt_wdg_open();
// Kicks the watchdog: writes one zero byte when it is open. A failed write is
// ignored. Called by the one-second tick.
void cnt_wdg_kick();
// Closes the watchdog descriptor when open (tests).
void cnt_wdg_close();
