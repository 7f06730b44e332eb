// Server announcements, the server address and the LAN upkeep.
#pragma once

#include <cstddef>
#include <cstdint>

// The upkeep of the server address, the box's own address and proxy mode;
// the manager's tick calls it every 5 ticks, so its counts are in 5-second
// steps: a learned server that is not online is dropped from the second call
// on (about 10 s), proxy mode ends at the fourth call after the sniffer's last
// frame (about 20 s) and a new own address is seen within 5 s. Returns 0.
int AnnounceTimerProc();
// Loads a countdown nothing reads; kept for its callers.
void ResetAnnounceTimerCnt();

// The port-7805 task: announcements, discovery, IP setting, proxy and echo.
void* CtrlAnnounceRevTask(void* argP);
// One datagram received on port 7805 from fromNet (network order).
void ProcAnnounceDatagram(const uint8_t* data, size_t len, uint32_t fromNet);
// Announcement steps of commands 32, 40 and 41; relaySock (or -1) relays a 40
// to the group as 41.
void ProcSrvAnnounce(const uint8_t* data, size_t len, uint32_t fromNet, int relaySock);
// Takes the box's address from the interface when it changed (not to
// 88.x.x.x). True when it changed.
bool LanFollowLocalIp();
