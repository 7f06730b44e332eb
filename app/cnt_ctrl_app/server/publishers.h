// Publishers: device state and reports to the server and the local link.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/store/report_types.h"

// Publishes the whole device state. Not built yet: does nothing.
void PubDeviceAllStateToServer();

// Not built yet: each does nothing.
void PubDeviceStateUpdateToServer(uint32_t stMask);
void PubDeviceCfgToServer(int devConfigType);
void PubDeviceLogoPicSyncInfoToServer();
void PubDevQrcodeReqToServer();
void PubDeviceBaseInfoToServer();
void PubDeviceAuxDevsToServer();
void PubOpenApiAccountInfoToLocalServer();
void PubDevOnlineToLocalServer();
void PubDevStartTypeToLocalServer();
void PubDevNetCfgToLocalServer();
void PubRfCfgToServer();
void PubPowerInterfaceCfgToServer();
void PubPicUpgradeToLocalServer();
void PubEleClockCfgToServer();
void Pub5gMicEqCfgToServer();
void PubThirdAudCfgToServer();
void PubThirdRfDevCfgToServer();
void PubChannNameCfgToServer();
void PubSyncValueReportToServer(int all);
void PubGpioStatToServer();
// The user feedback record (4 bytes) as received.
void PubDeviceUserFeedbackInfoToServer(const uint8_t* feedback);
// Identity-authentication and IP-call requests to the server.
void PubDevIcAuthReq(uint8_t type, uint8_t msgLen, const uint8_t* dataP);
void PubDevIpTalkReqToServer(uint8_t reqCmd);
