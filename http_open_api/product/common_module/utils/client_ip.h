// The client's address as the subscription routes key their tables.
#pragma once

#include <string>

namespace httplib {
struct Request;
}

namespace util {

// The peer's host. From a loopback peer (a local proxy) the first part of
// "X-Forwarded-For", else "X-Real-Ip", else the peer's host; each trimmed of
// blanks.
std::string ClientIP(const httplib::Request& req);

}  // namespace util
