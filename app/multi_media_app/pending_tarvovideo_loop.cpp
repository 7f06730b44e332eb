// Not built yet: the multicast input of the video plug-in's main loop. No
// socket is opened (none to close); the switch is refused.
#include "app/multi_media_app/tarvovideo_loop.h"

RMstatus open_multicast(struct RMLibPlayHandle*)
{
    return RM_OK;
}

RMstatus basic_action_switch_multicast(struct RMLibPlayHandle*)
{
    return RM_NOT_IMPLEMENTED;
}
