// Requests and reports to the server and the open-API service: one builder per
// message kind. Each returns a new object the caller releases, or null when
// the JSON library cannot allocate (nothing half-built is returned).
#pragma once

#include <json-c/json.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/transparent_cmd.h"
#include "lib/records/records.h"

// "QrcodeRequest".
json_object* GenDevRequestQrcodeJson();
// "UserFeedback": the four ratings.
json_object* GenDevUserFeedbackInfoJson(tUserFeedback feedback);
// "IpCallRequest" with "action" = reqCmd.
json_object* GenDevReqIpTalkJson(int reqCmd);
// "ExtIoState": the extended input's lock state when it is configured.
json_object* GenGpioStatJson();
// "ConfigSyncResult" of the panel logo.
json_object* GenDevLogoPicSyncResultJson(int result);
// "ConfigSyncInfo": the panel logo's sync value.
json_object* GenDevLogoPicSyncInfoJson();
// "DevicePowerReport": the power statistics of the controller and RF devices.
json_object* GenDevPowerReportJson();
// "IdentityAuthenticateRequest": the first msgLen bytes of dataP as the card
// text (at most 254).
json_object* GenDevIcAuthReqJson(uint8_t type, uint8_t msgLen, const uint8_t* dataP);
// "BaseInfoReport" of the given base information and the device id.
json_object* GenDevBaseInfoJson(tMqttDevBaseInfo baseInfo);
// "AuxDevReport": the auxiliary devices found on the network.
json_object* GenAuxDevInfoJson();
// "ReportDevNotify" for the open-API service.
json_object* GenDevNotifyReportJson(tDevNotifyReport notifyData);
// "DeviceStartType": how the room may be switched on, from the main settings.
json_object* GenDevStartTypeCfgJson(const central_ctrl_cfg* cfg);
// "SyncValueReport".
json_object* GenSyncValueReportJson(tSyncValueInfo info);
// "ServerInfoConfig": the configured server address.
json_object* GenDevNetInfoCfgJson(net_param cfg);
// "PicUpgrade": the stored logo-upgrade record.
json_object* GenPicUpgradeCfgJson();
// "TTMsg": a transparent-transmission response; of a longer one the first
// TT_MSG_MAX_BYTES bytes, with an error line.
constexpr uint32_t TT_MSG_MAX_BYTES = 255;
json_object* GenTransparentTransmissionResponseJson(const tTransparentTransmissionCmd* responseP);
