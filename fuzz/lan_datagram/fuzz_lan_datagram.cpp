// LAN datagrams of arbitrary bytes through the receivers of port 7805
// (announcements, discovery, IP setting, proxy, echo) and port 8205 (server
// and PC commands), in a network namespace of its own so that no reply leaves
// the process. Input: one byte choosing the port (even 7805, odd 8205), one
// byte choosing the sender (even: the server 10.0.0.1, odd: 10.0.0.20), then
// the datagram.
#include <arpa/inet.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_commands.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("lan_datagram");
    fuzz_board_root();
    fuzz_write_device_id();
    fuzz_write_file("/etc/boa/www.passwd", reinterpret_cast<const uint8_t*>("admin:xyJ0vA2iJQ1Rk\n"), 20);
    central_ctrl_init_sys_state();
    LanSetRebootDelayMs(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const bool cmdPort = (in.byte() & 1) != 0;
    const uint32_t from = (in.byte() & 1) != 0 ? inet_addr("10.0.0.20") : inet_addr("10.0.0.1");
    SetSrvSearchMode(1);
    SetLanServerIp(inet_addr("10.0.0.1"));
    if (cmdPort) {
        ProcCtrlCmdDatagram(in.rest(), in.left(), from);
    } else {
        ProcAnnounceDatagram(in.rest(), in.left(), from);
    }
    return 0;
}
