// Plug-in main of the network audio broadcast (application type 97).
#include "app/multi_media_app/player_internal.h"

// Not built yet: the network audio plug-in; the playback ends at once.
RMstatus rmplay_main_tarvoaudio(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}
