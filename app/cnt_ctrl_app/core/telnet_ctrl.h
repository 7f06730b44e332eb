// The telnet daemon switched by the advanced settings and the server.
#pragma once

#include <cstdint>

// Non-zero starts the daemon, 0 stops it. Not built yet: does nothing.
void ProcCntTelnetReq(uint8_t cmd);
