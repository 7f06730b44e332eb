// Port-8207 datagrams of arbitrary bytes through the receiver, over a channel
// to the box itself opened before each input (so the version query and the
// download steps are reached), in a network namespace of its own so that no
// reply leaves the process. Input: one byte choosing the sender port, then
// the datagram.
#include <arpa/inet.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "fuzz/fuzz_support.h"

namespace {
void open_channel()
{
    uint8_t f[21] = {0x68, 16, 0, 0x68, P2P_CMD_CONNECT};
    memcpy(f + 5, central_ctrl_get_dev_id(), 10);
    const uint8_t p[4] = {P2P_DEV_SELF, 1, 0xC3, 0x50};
    memcpy(f + 15, p, sizeof p);
    f[19] = LanSum(f + 4, 15);
    f[20] = 0x03;
    ProcP2PDatagram(f, sizeof f, inet_addr("10.0.0.20"), 50000);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("p2p_datagram");
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    LanHooks h = {};
    h.ReqDevSetupXconn = [](uint8_t dev, uint8_t action) {
        if (dev == P2P_DEV_SELF) UpdateP2PStatus(dev, (action == 1 || action == 3) ? 2 : 1);
    };
    lan_set_hooks(h);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint16_t port = static_cast<uint16_t>(50000 + in.byte());
    ResetP2PConnction();
    open_channel();
    ProcP2PDatagram(in.rest(), in.left(), inet_addr("10.0.0.20"), port);
    return 0;
}
