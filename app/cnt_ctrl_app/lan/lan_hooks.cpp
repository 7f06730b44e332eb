#include "app/cnt_ctrl_app/lan/lan_hooks.h"

namespace {
// Written once at start, before the LAN tasks exist.
LanHooks g_hooks = {};
}  // namespace

void lan_set_hooks(const LanHooks& hooks)
{
    g_hooks = hooks;
}

const LanHooks& lan_hooks()
{
    return g_hooks;
}
