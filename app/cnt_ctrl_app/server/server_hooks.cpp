#include "app/cnt_ctrl_app/server/server_hooks.h"

namespace {
// Written once at start, before the tasks that read it exist.
ServerHooks g_hooks = {};
}  // namespace

void server_set_hooks(const ServerHooks& hooks)
{
    g_hooks = hooks;
}

const ServerHooks& server_hooks()
{
    return g_hooks;
}
