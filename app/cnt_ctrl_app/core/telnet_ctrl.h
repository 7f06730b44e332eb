// The telnet daemon switched by the advanced settings and the server.
#pragma once

#include <cstdint>

// Non-zero starts the daemon, 0 stops it; the runtime telnet flag follows.
void ProcCntTelnetReq(uint8_t cmd);
