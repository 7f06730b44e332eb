// networkset: takes the network form and writes the network record and the
// time-server file (the main program reads both at its next start).
#include <cstring>
#include <string>

#include "lib/records/records.h"
#include "lib/records/time_server.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/form_fields.h"

namespace {

// The board's own addresses: refused when one is not an address.
bool read_own_addresses(net_param* net)
{
    if (form_checked("enable_dhcp")) return true;
    uint32_t ip = 0;
    uint32_t mask = 0;
    uint32_t gateway = 0;
    if (!form_ip("ip", &ip) || !form_ip("net_mask", &mask) || !form_ip("gateway", &gateway)) return false;
    net->ip_addr = ip;
    net->netmask = mask;
    net->gateway = gateway;
    return true;
}

}  // namespace

int cgiMain()
{
    net_param net;
    std::memset(&net, 0, sizeof net);
    if (!read_own_addresses(&net)) {
        cgi_response_print(CGI_NET_ADDR_ERROR, nullptr);
        return 1;
    }
    // No address or an invalid one: the main program searches for its server.
    uint32_t server = 0;
    if (!form_checked("auto") && !form_ip("server", &server)) server = 0xFFFFFFFFu;
    net.server = server;

    // Empty: no time server. Otherwise what the time task takes.
    char addr[TIME_SERVER_ADDR_MAX + 2] = {};
    const cgiFormResultType got = cgiFormStringNoNewlines("timeServerAddr", addr, sizeof addr);
    const size_t addrLen = std::strlen(addr);
    if (got == cgiFormTruncated || (addrLen > 0 && !time_server_addr_ok(addr, addrLen))) {
        cgi_response_print(CGI_FAILED, nullptr);
        return 1;
    }
    const std::string text = "{\"timeServerAddr\":\"" + std::string(addr, addrLen) + "\",}";

    int rc = cgi_write_file(REC_PATH_NET, &net, sizeof net);
    if (rc == CGI_SUCCESS) rc = cgi_write_file(REC_PATH_NET_ADV_JSON, text.data(), text.size());
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return 1;
    }
    cgi_response_print(CGI_SUCCESS, nullptr);
    return 0;
}
