// Handle check, workspaces, action table, set-up and release of the network
// video plug-in.
#include <cstdlib>

#include "app/multi_media_app/tarvovideo_setup.h"

// Not built yet: the handle check; every handle passes.
bool tarvovideo_check_handle(struct RMLibPlayHandle* pHandle)
{
    return pHandle != nullptr;
}

// Not built yet: the workspaces with their notices; here only allocated.
bool tarvovideo_alloc_workspaces(struct RMLibPlayHandle* pHandle)
{
    auto* d = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
    auto* t = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
    if (d == nullptr || t == nullptr) {
        free(d);
        free(t);
        return false;
    }
    d->specific_context = t;
    pHandle->pMainContext = d;
    return true;
}

// Not built yet: see tarvovideo_alloc_workspaces.
void tarvovideo_free_workspaces(struct RMLibPlayHandle* pHandle)
{
    auto* d = static_cast<demux_context*>(pHandle->pMainContext);
    if (d == nullptr) return;
    free(d->specific_context);
    free(d);
    pHandle->pMainContext = nullptr;
}

// Not built yet: the plug-in's action table; only the library's defaults.
RMstatus tarvovideo_install_actions(struct RMLibPlayHandle* pHandle, struct RMLibPlayBasicActionCallbacks* pActions)
{
    pHandle->pBasicActions = pActions;
    return rmlibplay_process_command_fill_common(pHandle);
}

// Not built yet: the set-up; the run ends at once.
bool tarvovideo_setup(struct RMLibPlayHandle* /*pHandle*/, RMstatus* pEndStatus)
{
    *pEndStatus = RM_OK;
    return false;
}

// Not built yet: the release of the SDK objects; nothing is released.
RMstatus close_resources(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}
