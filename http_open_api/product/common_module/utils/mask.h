// Secrets out of what is logged.
#pragma once

#include <nlohmann/json.hpp>

namespace util {

// A copy of v in which the value of every member named "password" or
// "signPass" (any letter case, at any depth) reads "******".
nlohmann::json MaskSecrets(const nlohmann::json& v);

}  // namespace util
