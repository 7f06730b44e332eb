#include "app/cnt_ctrl_app/devices/device_hooks.h"

namespace {
// Written once at start, before the tasks that read it exist.
DeviceHooks g_hooks = {};
}  // namespace

void device_set_hooks(const DeviceHooks& hooks)
{
    g_hooks = hooks;
}

const DeviceHooks& device_hooks()
{
    return g_hooks;
}
