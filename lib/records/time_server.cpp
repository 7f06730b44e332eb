#include "lib/records/time_server.h"

bool time_server_addr_ok(const char* addr, size_t len)
{
    if (addr == nullptr || len == 0 || len > TIME_SERVER_ADDR_MAX || addr[0] == '-') return false;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(addr[i]);
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
}
