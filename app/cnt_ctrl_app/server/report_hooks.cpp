#include "app/cnt_ctrl_app/server/report_hooks.h"

namespace {
// Written once at start, before the tasks that read it exist.
ReportHooks g_hooks = {};
}  // namespace

void report_set_hooks(const ReportHooks& hooks)
{
    g_hooks = hooks;
}

const ReportHooks& report_hooks()
{
    return g_hooks;
}
