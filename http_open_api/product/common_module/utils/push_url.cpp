#include "http_open_api/product/common_module/utils/push_url.h"

#include <strings.h>

namespace util {

bool IsPushUrl(const std::string& url)
{
    size_t rest;
    if (url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0)
        rest = 7;
    else if (url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0)
        rest = 8;
    else
        return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    // The authority must name a host: not empty, not only user information or a port.
    size_t end = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    size_t at = authority.rfind('@');
    std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

}  // namespace util
