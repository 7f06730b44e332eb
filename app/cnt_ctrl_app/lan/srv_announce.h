// Server announcements and server state.
#pragma once

// Announcement to the server, every 5 ticks. Not built yet: does nothing.
void AnnounceTimerProc();
// The next announcement goes out at once. Not built yet: does nothing.
void ResetAnnounceTimerCnt();
