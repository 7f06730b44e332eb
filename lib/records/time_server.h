// The time-server address of the network page: networkset stores it in the
// time-server file, the time task hands it to ntpdate as its one argument.
#pragma once

#include <cstddef>

// The time-server file holds at most 128 bytes: 105 for the address.
constexpr size_t TIME_SERVER_ADDR_MAX = 105;

// An address both sides take: 1 to 105 printable ASCII characters other than
// blank, '"' and '\\' (the file holds it unescaped in a JSON string), the
// first not '-' (never an option of ntpdate).
bool time_server_addr_ok(const char* addr, size_t len);
