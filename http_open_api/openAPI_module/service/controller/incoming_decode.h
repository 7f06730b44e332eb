// Decoding of the main program's messages against the record of their kind:
// members match by name exactly, else without regard to letter case; members
// the record does not list are dropped; null leaves a member absent; a member
// of the wrong JSON type or out of range fails the whole message. The result
// holds the record's own member names, so readers look them up exactly.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace controller {

// The record of a listed kind ("Config", "DevStatusUpdate", ...), or nullptr.
const nlohmann::json* RecordOf(const std::string& kind);

// msg decoded against record into out; false with the reason in err.
bool DecodeRecord(const nlohmann::json& record, const nlohmann::json& msg, nlohmann::json* out, std::string* err);

}  // namespace controller
