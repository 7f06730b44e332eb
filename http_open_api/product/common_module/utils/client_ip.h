// The client's address as the subscription routes key their tables.
#pragma once

#include <string>

namespace httplib {
struct Request;
}

namespace util {

// First part of "X-Forwarded-For", else "X-Real-Ip", else the peer's host;
// each trimmed of blanks.
std::string ClientIP(const httplib::Request& req);

}  // namespace util
