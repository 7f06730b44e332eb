// The server's application upgrade and the panel logo download.
#pragma once

#include <cstdint>

// Downloads the container named by the URL path dataP (len bytes) from the
// server, takes the application out, verifies and installs it and reboots, on
// the caller's thread. 0 when installed, -1 otherwise (nothing changed).
int procServerUpgradeApp(uint32_t len, const char* dataP);
// Downloads a new panel logo when syncData differs from the stored value.
// 1 when the logo is current afterwards, -1 on failure, 0 for value 0.
int procServerLogoPicUpgrade(uint32_t len, const char* dataP, uint32_t syncData);
// The stored logo sync value (0 when the file cannot be opened).
uint32_t GetCntLogoSyncValue();
// Size of logo.jpg, or -1.
int GetCntLogoPicTotalSize();
// The pause before the reboot that ends an upgrade (3000 ms; tests shorten it).
void AppUpgradeSetRebootDelayMs(uint32_t ms);
uint32_t AppUpgradeRebootDelayMs();
