// Calls the LAN services make into the modules beside them (server link). The
// program registers them at start (app/main); a hook left null does nothing.
#pragma once

struct LanHooks {
    // Sends the whole device configuration to the server.
    void (*PubDeviceCfgToServer)(int devConfigType);
};

// Replaces every hook.
void lan_set_hooks(const LanHooks& hooks);
const LanHooks& lan_hooks();

namespace up {
inline void PubDeviceCfgToServer(int devConfigType)
{
    if (auto f = lan_hooks().PubDeviceCfgToServer) f(devConfigType);
}
}  // namespace up
