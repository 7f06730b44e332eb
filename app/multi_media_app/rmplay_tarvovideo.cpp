// Plug-in main of the network video broadcast (application type 96).
#include "app/multi_media_app/player_internal.h"

// Not built yet: the network video plug-in; the playback ends at once.
RMstatus rmplay_main_tarvovideo(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}
