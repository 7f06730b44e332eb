// The senders of the control operations: each builds one JSON message of the
// server protocol ("primative" first, unset members left out) and hands it to
// the local link. Each returns "" when the message went out or had nothing to
// send, else the error text.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "http_open_api/product/common_module/utils/control_records.h"

namespace controller {

// A request volume (0..100) on the main program's 0..63 scale: v * 63 / 100
// truncated, limited to 0..63.
int32_t VolumeToDevice(int32_t v);
// The RF command byte of a mode: (mode OR 8) modulo 256.
uint8_t RfCommand(int32_t mode);
// Compact JSON with <, >, & (and U+2028, U+2029) inside texts as \u escapes.
std::string EncodeMessage(const nlohmann::ordered_json& msg);

std::string sendSystemStateControl(int32_t state);
std::string sendPcControl(int32_t state);
std::string sendMainVolumeControl(const types::VolumeControl& ctrl);
std::string sendMicVolumeControl(const types::VolumeControl& ctrl);
std::string sendProjectorControl(const types::DeviceStateControl& ctrl);
std::string sendChannelSwitchSourceControl(const types::VideoChannelCtrl& ctrl);
std::string sendBroadcastActionControl(int32_t action, int32_t sessionId);
std::string sendBroadcastVolumeControl(int32_t volume);
std::string sendRfDeviceControl(int32_t id, uint8_t command);
std::string sendRecordControl(int32_t cmd);
// Sends nothing unless "id", "type" and "action" are present and the type is
// 0 (PC), 1 (projector) or 2 (screen).
std::string sendTeachDeviceControl(const types::TeachDeviceCtrl& ctrl);
std::string sendAudioOutputControl(const types::AudioOutputCtrl& ctrl);
std::string sendMagneticLockControl(int32_t action);
std::string sendVideoMatrixControl(int32_t input, int32_t output);
std::string sendNfcDetectControl(int32_t type, const std::string& card);
// NfcDetect {type 4} written without HTML escaping and ended by a line feed.
std::string sendQrCodeReverseScanControl(const std::string& card);
std::string sendAuxDevReport(const types::ReportAuxDev& report);
std::string sendTroublesReport(const types::TroublesState& report);
std::string sendUserFeedbackReport(const types::UserFeedback& report);
// By Type: 0 power on, 1/2/4 card, 3 QR code; other types send nothing.
std::string sendV1PowerOnCtrl(const types::PowerOnCtrlData& data);
std::string sendNotifyAction(int32_t type, int32_t action);
std::string sendV1RfModeBatchCtrl(const types::DevRfBatchControl& batch);

}  // namespace controller
