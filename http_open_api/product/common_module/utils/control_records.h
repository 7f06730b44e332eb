// The request records of the controller routes, as decoded from the body's
// "data": absent optional members are not forwarded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace types {

using OptInt = std::optional<int32_t>;
using OptText = std::optional<std::string>;
using OptBool = std::optional<bool>;

// The power and screen members are integers, not booleans: bound through util::JsonBinder, a JSON
// true in their place fails the decode.
struct DeviceStateControl {
    OptText Primative;
    OptInt State, PcPowerOn, ProjectorPowerOn, Projector2PowerOn, ShieldDevicePowerOn, ElecClockScreenOn;
};

// MainVolumeMute is a number here, while the Mute of AudioOutputCtrl is a boolean.
struct VolumeControl {
    OptText Primative;
    OptInt MainVolume, MainVolumeMute, MicVolume, MicState, BroadcastVolume, MainVolIncdec, MicVolIncdec;
};

struct VideoChannelCtrl {
    OptText Primative;
    OptInt PreviewChannelSource, ProjectorChannelSource;
};

struct BroadcastCtrl {
    OptText Primative;
    OptInt Action, SessionID, TaskType;
    OptText TaskName, Url;
};

// Serves as the element of DevRfBatchControl::Command too, so a new member also shows up in the
// batch output.
struct RfModeCtrl {
    OptInt Id, Mode;
};

// Not among the ToJson overloads below, so Describe needs one added before it can take this type.
struct RecorderCtrl {
    OptText Primative;
    OptInt Cmd;
};

struct TeachDeviceCtrl {
    OptText Primative;
    OptInt Id, Type, Action;
    OptBool Force;
};

struct AudioOutputCtrl {
    OptText Primative;
    OptInt Type;
    OptBool Enable;
    OptInt Volume;
    OptBool Mute;
    OptInt Incdec;
};

// A plain member: once decoded, an action left out looks the same as an action of 0.
struct MagneticLock {
    int32_t Action = 0;
};

// Both start at 0, so the record alone does not tell whether they were given.
struct VideoMatrix {
    int32_t Input = 0;
    int32_t Output = 0;
};

struct NfcDetect {
    OptText Primative;
    OptInt Type;
    OptText IcCard;
};

struct ReportAuxDev {
    OptText Primative;
    OptText Devname, Id, Version, Platform;
};

struct TroublesState {
    OptText Primative;
    OptInt System, Pc, Audio, Projector, BigScreen, LectureTable;
};

struct UserFeedback {
    OptText Primative;
    OptInt System, Pc, Projector, Audio;
};

// Plain members, which ToJson writes even when they still hold their defaults.
struct PowerOnCtrlData {
    int32_t Type = 0;
    std::string Value;
};

struct NotifyActionData {
    int32_t Type = 0;
    int32_t Action = 0;
};

// The optional around the vector keeps a list that was not sent apart from one sent empty.
struct DevRfBatchControl {
    std::optional<std::vector<RfModeCtrl>> Command;
};

// The elements are plain strings: bound through util::JsonBinder, a null or a number among them
// fails the whole decode.
struct StatusType {
    std::optional<std::vector<std::string>> Status;
};

struct ConfigsType {
    std::optional<std::vector<std::string>> Configs;
};

// The present members of a record under their JSON keys, in declaration
// order; for log lines and for the messages that copy them.
nlohmann::ordered_json ToJson(const DeviceStateControl& r);
nlohmann::ordered_json ToJson(const VolumeControl& r);
nlohmann::ordered_json ToJson(const VideoChannelCtrl& r);
nlohmann::ordered_json ToJson(const BroadcastCtrl& r);
nlohmann::ordered_json ToJson(const RfModeCtrl& r);
nlohmann::ordered_json ToJson(const TeachDeviceCtrl& r);
nlohmann::ordered_json ToJson(const AudioOutputCtrl& r);
nlohmann::ordered_json ToJson(const ReportAuxDev& r);
nlohmann::ordered_json ToJson(const TroublesState& r);
nlohmann::ordered_json ToJson(const UserFeedback& r);
nlohmann::ordered_json ToJson(const PowerOnCtrlData& r);
// Calls the RfModeCtrl overload for each element, so the two outputs change together.
nlohmann::ordered_json ToJson(const DevRfBatchControl& r);

// "types.Name data:" line text: the record's type name and its members.
template <class T>
std::string Describe(const char* typeName, const T& r)
{
    // The type name is the caller's text and is not checked against T. For "RfModeCtrl" with Id 3
    // and Mode 1 the line is types.RfModeCtrl, data:{"id":3,"mode":1}. Invalid UTF-8 is replaced,
    // since dump would otherwise throw.
    return std::string("types.") + typeName +
           ", data:" + ToJson(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace types
