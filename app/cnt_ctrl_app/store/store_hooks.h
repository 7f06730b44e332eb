// Calls the store makes into the modules above it. The program registers them
// at start (app/main); until then, and in tests that register none, each one
// does nothing.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"

struct StoreHooks {
    // The main settings changed: the panel takes its part of them.
    void (*sysCfgChanged)();
    // Start-up switches and line settings of the transparent transmission.
    void (*setThirdRfDevCfgEnable)(uint8_t able);
    void (*setRs485SerialCfgEnable)(uint8_t able);
    void (*setRs485SerialPortCfg)(const SerialPortCfgInfo* dataP);
    // Server commands: the application upgrade from a URL path (runs to its
    // end on the caller's thread), and the class-over alarm falling due now.
    int (*procServerUpgradeApp)(uint32_t len, const char* dataP);
    void (*class_over_server_alarm_expire_timer_clear)();
};

// Replaces every hook (a null member leaves that call out).
void store_set_hooks(const StoreHooks& hooks);
const StoreHooks& store_hooks();

// Wrappers that carry the names of the functions they reach; a hook left null
// does nothing and answers the neutral value.
namespace up {
inline int procServerUpgradeApp(uint32_t len, const char* dataP)
{
    auto f = store_hooks().procServerUpgradeApp;
    return f != nullptr ? f(len, dataP) : -1;
}
inline void class_over_server_alarm_expire_timer_clear()
{
    if (auto f = store_hooks().class_over_server_alarm_expire_timer_clear) f();
}
}  // namespace up
