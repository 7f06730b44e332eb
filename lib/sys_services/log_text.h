// Escaping of the texts written to the event log.
#pragma once

#include <string>

// The text up to its NUL with its control bytes escaped (\n, \r, \t, \\,
// \xHH for the others and 0x7F), so that it stays on its record's line; bytes
// from 0x80 up are kept.
std::string escape_log_text(const char* text);
