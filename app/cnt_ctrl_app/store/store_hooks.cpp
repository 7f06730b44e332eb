#include "app/cnt_ctrl_app/store/store_hooks.h"

namespace {
// Written once at start, before the tasks that read it exist.
StoreHooks g_hooks = {};
}  // namespace

void store_set_hooks(const StoreHooks& hooks)
{
    g_hooks = hooks;
}

const StoreHooks& store_hooks()
{
    return g_hooks;
}
