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

}  // namespace

std::string ClientIP(const httplib::Request& req)
{
    std::string fwd = req.get_header_value("X-Forwarded-For");
    std::string first = trim(fwd.substr(0, fwd.find(',')));
    if (!first.empty()) return first;
    std::string real = trim(req.get_header_value("X-Real-Ip"));
    if (!real.empty()) return real;
    return trim(req.remote_addr);
}

}  // namespace util
