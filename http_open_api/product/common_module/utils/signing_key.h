// The key that signs and checks session tokens: 15 random bytes drawn once
// per process (sessions end with the process).
#pragma once

#include <string>

namespace util {

const std::string& SigningKey();

}  // namespace util
