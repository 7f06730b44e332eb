// The port-8205 command task of the server and the linked PC, its replies on
// port 8206 and the address setting.
#pragma once

#include <cstddef>
#include <cstdint>

// Info types of command 139.
constexpr uint32_t SRV_GET_INFO_TYPE_RF_MAP = 1;
constexpr uint32_t CNT_RET_INFO_TYPE_RF_MAP = 1;

void* CtrlCmdRevTask(void* argP);
// One datagram received on port 8205 from fromNet (network order).
void ProcCtrlCmdDatagram(const uint8_t* data, size_t len, uint32_t fromNet);
// Checks and stores address, mask and gateway (12 bytes, big-endian) in the
// network settings. 0 when stored, -1 when refused.
int SetIpAddr(const uint8_t* p_data);
// Sleeps a second and reboots (an accepted address change).
void LanRebootSoon();
// The delay before that reboot (1000 ms; fuzzing shortens it).
void LanSetRebootDelayMs(uint32_t ms);
// Command 139: type 1 sends the RF name map to the server.
void ProcSrvGetCntInfo(const uint8_t* p_data);
// The 1024-byte recorder record (command 76) to ia (network order), port 8206.
void ReportRecCfgToServer(uint32_t ia);
// Command 79 JSON reports to the server: the air-mode names, the external
// recorder settings.
int ReportCommCfgForAirModelToServer();
int ReportCommCfgForRecToServer();
