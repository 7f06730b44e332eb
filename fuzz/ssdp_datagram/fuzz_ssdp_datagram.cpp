// Discovery datagrams of arbitrary bytes through the responder's parser and
// handler, as sent by 10.0.0.9 to a controller at 10.0.0.5/24. The context
// has no socket, so nothing is sent. Input: the datagram (at most 2047 bytes,
// as the responder reads).
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "app/cnt_ctrl_app/lan/lsspd.h"
#include "fuzz/fuzz_support.h"

namespace {

lssdp_ctx g_ctx;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    g_ctx.interface_num = 1;
    strcpy(g_ctx.interface[0].name, "eth0");
    strcpy(g_ctx.interface[0].ip, "10.0.0.5");
    g_ctx.interface[0].addr = inet_addr("10.0.0.5");
    g_ctx.interface[0].netmask = inet_addr("255.255.255.0");
    snprintf(g_ctx.header.search_target, sizeof g_ctx.header.search_target, "tarvo:id:2812345678");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2047) size = 2047;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("10.0.0.9");
    lssdp_handle_datagram(&g_ctx, reinterpret_cast<const char*>(data), size, from);
    lssdp_packet packet;
    lssdp_packet_parser(reinterpret_cast<const char*>(data), size, &packet);
    return 0;
}
