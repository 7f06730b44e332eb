// Plug-in main of the network video broadcast (application type 96).
#include "app/multi_media_app/player_internal.h"
#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_setup.h"

// Runs one playback in stages: the loop is entered only if setup succeeds, but cleanup runs either
// way and gives the returned status.
RMstatus rmplay_main_tarvovideo(struct RMLibPlayHandle* pHandle)
{
    if (!tarvovideo_check_handle(pHandle)) return RM_OK;
    tarvovideo_loop_start();
    if (!tarvovideo_alloc_workspaces(pHandle)) return RM_OK;
    RMLibPlayBasicActionCallbacks actions = {};
    tarvovideo_install_actions(pHandle, &actions);

    RMstatus st = RM_OK;
    if (tarvovideo_setup(pHandle, &st)) tarvovideo_run_loop(pHandle);
    st = tarvovideo_cleanup(pHandle, st);
    // The callbacks struct is local to this call, so the handle must not keep a pointer to it.
    pHandle->pBasicActions = nullptr;
    return st;
}
