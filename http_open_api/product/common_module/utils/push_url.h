// The URLs that event pushes may go to.
#pragma once

#include <string>

namespace util {

// True for an absolute "http://" or "https://" URL (scheme in any letter
// case) with a host and no blanks or control characters.
bool IsPushUrl(const std::string& url);

}  // namespace util
