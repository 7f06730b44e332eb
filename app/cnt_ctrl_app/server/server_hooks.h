// Calls the server link makes into the modules beside and above it (LAN
// services, manager). The program registers them at start (app/main); a hook
// left null does nothing and answers the neutral value. Call sites use the
// wrappers in namespace up, which carry the names of the functions they reach.
#pragma once

#include <cstdint>

struct ServerHooks {
    // The application upgrade from a URL path (runs to its end on the
    // caller's thread).
    int (*procServerUpgradeApp)(uint32_t len, const char* dataP);
    // The class-over alarm falls due now.
    void (*class_over_server_alarm_expire_timer_clear)();
};

// Replaces every hook.
void server_set_hooks(const ServerHooks& hooks);
const ServerHooks& server_hooks();

namespace up {
inline int procServerUpgradeApp(uint32_t len, const char* dataP)
{
    auto f = server_hooks().procServerUpgradeApp;
    return f != nullptr ? f(len, dataP) : -1;
}
inline void class_over_server_alarm_expire_timer_clear()
{
    if (auto f = server_hooks().class_over_server_alarm_expire_timer_clear) f();
}
}  // namespace up
