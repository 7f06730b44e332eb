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
};

// Replaces every hook (a null member leaves that call out).
void store_set_hooks(const StoreHooks& hooks);
const StoreHooks& store_hooks();
