// MD5 of a text as 32 lower-case hexadecimal digits.
#pragma once

#include <string>

namespace util {

std::string GetMd5String(const std::string& text);

}  // namespace util
