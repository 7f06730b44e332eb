// Dispatch of routing, audio and screen messages.
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"

// Not built yet: acts on nothing and publishes nothing.
bool mgmr_on_av_msg(const tSvcMsg* msg)
{
    (void)msg;
    return false;
}
