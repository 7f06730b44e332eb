// Comparison of secrets (tokens, digests) in time that does not depend on
// where they differ.
#pragma once

#include <string>

namespace util {

// True when a and b hold the same bytes. Only the length leaks.
bool SameText(const std::string& a, const std::string& b);

}  // namespace util
