// Device discovery (129/130), IP setting (131/132), proxy mode for a PC tool
// in another subnet (144) and the echo (145).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vos/vos.h"

typedef enum : uint32_t {
    eDEV_NORMAL_MODE = 0,
    eDEV_PROXY_MODE = 1,
} eDevModeType;

// Reads the interface's MAC address into gDevMacAddr (module start).
void LanLoadDevMac();
// Answers a discovery request to *from (network order) or, for null, to the
// group; port 7806.
void ProcessDevAutoFind(const uint32_t* from);
// An IP setting request: the whole frame of len bytes; answered like
// ProcessDevAutoFind.
void ProcessDevAutoIpCfg(const uint8_t* p_data, size_t len, const uint32_t* from);
// A proxy frame from a PC tool at fromNet.
void ProcSniffProxyFrame(const uint8_t* data, size_t len, uint32_t fromNet);
// One upkeep step: proxy mode ends at the fourth step after the sniffer's
// last proxy frame.
void SniffProxyUpkeep();
eDevModeType GetDevProxyMode();
uint32_t GetSniffAddr();
// The relay task on 231.10.5.84:7806: the group's traffic to the sniffer.
void* SniffProxyDataRevTask(void* argP);
// One datagram heard on the group's port 7806.
void ProcSniffRelayDatagram(const uint8_t* data, size_t len);
// The web password check of the IP setting: user "admin" and the password
// against the DES-crypt hash of the web password file. Texts are bounded by
// their 16-byte fields.
bool LanCheckWebLogin(const uint8_t* user16, const uint8_t* pass16);
