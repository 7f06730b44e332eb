// Publishers: device state and reports to the server (MQTT) and to the
// open-API service (local link). Each builds its message, sends the same
// spaced text to its destinations (the local link first) and releases it;
// nothing is sent while a link is down, and nothing is queued. They run on the
// caller's thread and take no lock of their own.
#pragma once

#include <cstdint>
#include <ctime>

#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/server/pub_notify.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/transparent_cmd.h"

// ---- Device state ("DevStatusUpdate") ---------------------------------------------------
// The parts of the state chosen by stMask: local link and report topic.
void PubDeviceStateUpdateToServer(uint32_t stMask);
// The whole state: local link and report topic.
void PubDeviceAllStateToServer();
// The server's online state and address: local link only.
void PubDevOnlineToLocalServer();

// ---- Configuration: local link and report topic ------------------------------------------
// The configuration part devConfigType names (eMQTT_GET_DEV_CONFIG_TYPE_*);
// unknown types send the whole "Config", types without a message nothing.
void PubDeviceCfgToServer(int devConfigType);
void PubPowerInterfaceCfgToServer();
void PubRfCfgToServer();
void PubChannNameCfgToServer();
void PubSensorsCfgToServer();
void PubEleClockCfgToServer();
void Pub5gMicEqCfgToServer();
void PubThirdAudCfgToServer();
void PubDeviceBaseInfoToServer();

// ---- Local link only -------------------------------------------------------------------
void PubDevNetCfgToLocalServer();
void PubDevStartTypeToLocalServer();
void PubPicUpgradeToLocalServer();
void PubOpenApiAccountInfoToLocalServer();

// ---- Report topic only -----------------------------------------------------------------
// "ApplyTokenResult" with the web-login token; the printed copy masks it.
void PubWebLoginPwdTokenToServer(const char* tokenP, time_t ts);
void PubGpioStatToServer();
void PubIcDataSyncCfgToServer();
void PubHuaWeiScreenCfgToServer();
void PubDevIcAuthReq(uint8_t type, uint8_t msgLen, const uint8_t* dataP);
void PubDevicePowerReportToServer();
void PubDeviceLogoPicSyncResultToServer(int result);
// The user feedback record (4 bytes: projector, audio, PC, controller) as received.
void PubDeviceUserFeedbackInfoToServer(const uint8_t* feedback);
void PubDeviceLogoPicSyncInfoToServer();
void PubDeviceAuxDevsToServer();
void PubDevIpTalkReqToServer(uint8_t reqCmd);
void PubDevQrcodeReqToServer();
// all: every value follows (non-zero).
void PubSyncValueReportToServer(int all);

// ---- Other topics ----------------------------------------------------------------------
// The stored IoT list as "IotCfg" on the IoT topic.
void PubThirdRfDevCfgToServer();
// "TTMsg" on the output topic.
void PubTransparentTransmissionResponseToServer(const tTransparentTransmissionCmd* responseP);
