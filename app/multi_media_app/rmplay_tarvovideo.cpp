// Plug-in main of the network video broadcast (application type 96).
#include <cstdlib>

#include "app/multi_media_app/player_internal.h"
#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_setup.h"

RMstatus rmplay_main_tarvovideo(struct RMLibPlayHandle* pHandle)
{
    if (check_handle(pHandle) != RM_OK) return RM_OK;
    tarvovideo_loop_start();
    auto* dc = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
    auto* t = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
    if (dc == nullptr || t == nullptr) {
        RMNOTIFY(nullptr, RM_FATALOUTOFMEMORY, "Unable to allocate workspace");
        free(dc);
        free(t);
        return RM_OK;
    }
    dc->specific_context = t;
    t->multicast_index = -1;
    t->multicast_socket = RM_INVALID_SOCKET;  // descriptor 0 is a valid socket
    pHandle->pMainContext = dc;
    RMLibPlayBasicActionCallbacks actions = {};
    pHandle->pBasicActions = &actions;

    RMbool runLoop = 0;
    RMstatus st = tarvovideo_setup(pHandle, &runLoop);
    if (st == RM_OK && runLoop) tarvovideo_run_loop(pHandle);
    st = tarvovideo_cleanup(pHandle, st);
    pHandle->pBasicActions = nullptr;
    return st;
}
