// The server's application upgrade.
#pragma once

#include <cstdint>

// Downloads and installs the application named by the URL path dataP (len
// bytes), on the caller's thread. Not built yet: does nothing, -1.
int procServerUpgradeApp(uint32_t len, const char* dataP);
