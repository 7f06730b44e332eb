// Decoding of the controller routes' request records from the body's "data"
// object. Each returns false when a member has the wrong JSON type or range.
#pragma once

#include <nlohmann/json.hpp>

#include "http_open_api/product/common_module/utils/control_records.h"

namespace api {

// The overloads are told apart by the record pointer alone, which lets the routes' decode template
// call Decode for whatever record a handler declares. A new record type needs an overload here
// before a route can use it.
bool Decode(const nlohmann::json& data, types::DeviceStateControl* r);
bool Decode(const nlohmann::json& data, types::VolumeControl* r);
bool Decode(const nlohmann::json& data, types::VideoChannelCtrl* r);
bool Decode(const nlohmann::json& data, types::BroadcastCtrl* r);
bool Decode(const nlohmann::json& data, types::RfModeCtrl* r);
bool Decode(const nlohmann::json& data, types::RecorderCtrl* r);
bool Decode(const nlohmann::json& data, types::TeachDeviceCtrl* r);
bool Decode(const nlohmann::json& data, types::AudioOutputCtrl* r);
// For records with plain members, such as this one, an absent member still decodes successfully
// and reads as zero or empty.
bool Decode(const nlohmann::json& data, types::MagneticLock* r);
bool Decode(const nlohmann::json& data, types::VideoMatrix* r);
bool Decode(const nlohmann::json& data, types::NfcDetect* r);
bool Decode(const nlohmann::json& data, types::ReportAuxDev* r);
bool Decode(const nlohmann::json& data, types::TroublesState* r);
bool Decode(const nlohmann::json& data, types::UserFeedback* r);
bool Decode(const nlohmann::json& data, types::PowerOnCtrlData* r);
bool Decode(const nlohmann::json& data, types::NotifyActionData* r);
// Also fails when a single element of its list does.
bool Decode(const nlohmann::json& data, types::DevRfBatchControl* r);
bool Decode(const nlohmann::json& data, types::StatusType* r);
bool Decode(const nlohmann::json& data, types::ConfigsType* r);

}  // namespace api
