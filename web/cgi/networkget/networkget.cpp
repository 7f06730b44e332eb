// networkget: prints the network record and the time-server file.
#include <cstdio>
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/key_list.h"

namespace {

constexpr size_t kTimeServerFileMax = 128;
const char* const kDefaultTimeServer = "{\"timeServerAddr\":\"\",}";

// Dotted decimal of a host-order address, or zeroText for the values given.
void print_ip(const char* key, uint32_t ip, bool asZero, const char* zeroText)
{
    // The caller decides which values count as unset, because the server has two of them and the
    // other addresses one.
    if (asZero) {
        cgi_print_key(key, zeroText);
        return;
    }
    // Fifteen characters for the longest dotted address, and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    cgi_print_key(key, text);
}

}  // namespace

int cgiMain()
{
    net_param net;
    // A failed read may have filled part of the record, so all of it is dropped.
    if (cgi_read_file(REC_PATH_NET, &net, sizeof net) != CGI_SUCCESS) std::memset(&net, 0, sizeof net);

    char text[kTimeServerFileMax] = {};
    size_t len = 0;
    if (cgi_read_text_file(REC_PATH_NET_ADV_JSON, text, sizeof text, &len) != CGI_SUCCESS) {
        // len is set along with the text, so leftovers of a failed read beyond the default are not
        // printed.
        len = std::strlen(kDefaultTimeServer);
        std::memcpy(text, kDefaultTimeServer, len);
    }

    cgi_key_list_begin();
    print_ip("ip", net.ip_addr, net.ip_addr == 0, "0");
    print_ip("net_mask", net.netmask, net.netmask == 0, "");
    print_ip("gateway", net.gateway, net.gateway == 0, "");
    // networkset stores all ones when no valid server was given; the page sees "0" for that as
    // well.
    print_ip("server", net.server, net.server == 0 || net.server == 0xFFFFFFFFu, "0");
    std::fputs(",\"netAdvCfg\" :", cgiOut);
    // Written without quotes, as the text is an object itself; output ends at a zero byte or at
    // len.
    std::fwrite(text, 1, strnlen(text, len), cgiOut);
    cgi_key_list_end();
    return 0;
}
