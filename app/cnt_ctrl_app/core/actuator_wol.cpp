// Wake-on-LAN of the linked PC through the board's wol program.
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "platform/sys/sys.h"

namespace {

// The program sends one packet; a program that hangs must not hold up the
// manager task for good.
constexpr int kWolTimeoutMs = 10000;

}  // namespace

int cnt_send_wol_to_pc()
{
    std::string mac;
    {
        auto cfg = sys_cfg_get_pc_linkage_cfg();
        if (cfg) mac.assign(cfg->mac, strnlen(cfg->mac, sizeof cfg->mac - 1));
    }
    return proc_run({board_path("/opt/smp86xx/usr/bin/wol"), mac}, nullptr, kWolTimeoutMs);
}
