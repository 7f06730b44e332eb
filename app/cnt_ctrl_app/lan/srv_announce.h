// Server announcements and server state.
#pragma once

#include <cstdint>

// Announcement to the server, every 5 ticks. Not built yet: does nothing.
void AnnounceTimerProc();
// The next announcement goes out at once. Not built yet: does nothing.
void ResetAnnounceTimerCnt();
// 1 fixed server address, 0 learned from announcements.
uint32_t GetSrvSearchMode();
