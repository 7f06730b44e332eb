// Texts of the settings' JSON side files and answers.
#pragma once

#include <cstddef>
#include <string>

// The text (at most maxLen bytes, up to its first zero byte) as the inside of
// a JSON string: '"', '\\' and control bytes escaped, other bytes as they are.
std::string json_escape_text(const char* text, size_t maxLen = static_cast<size_t>(-1));
