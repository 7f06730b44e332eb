/*
 * Finds the client address of a request: the peer's own, or the one named in the proxy headers
 * when the peer is on this host.
 */
#include "http_open_api/product/common_module/utils/client_ip.h"

#include <httplib.h>

namespace util {

namespace {

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Only a proxy on this host may speak for another address.
bool loopback(const std::string& addr)
{
    // The last form is an IPv4 loopback address mapped into IPv6, such as ::ffff:127.0.0.1.
    return addr.compare(0, 4, "127.") == 0 || addr == "::1" || addr.compare(0, 11, "::ffff:127.") == 0;
}

}  // namespace

std::string ClientIP(const httplib::Request& req)
{
    std::string peer = trim(req.remote_addr);
    if (!loopback(peer)) return peer;
    std::string fwd = req.get_header_value("X-Forwarded-For");
    std::string first = trim(fwd.substr(0, fwd.find(',')));
    if (!first.empty()) return first;
    std::string real = trim(req.get_header_value("X-Real-Ip"));
    if (!real.empty()) return real;
    return peer;
}

}  // namespace util
