// Set-up and release of the network video plug-in.
#include "app/multi_media_app/tarvovideo_setup.h"

// Not built yet: the handle check; every handle passes.
RMstatus check_handle(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}

// Not built yet: the set-up; the run ends at once.
RMstatus tarvovideo_setup(struct RMLibPlayHandle* /*pHandle*/, RMbool* pRunLoop)
{
    *pRunLoop = 0;
    return RM_OK;
}

// Not built yet: the release of the SDK objects; nothing is released.
RMstatus close_resources(struct RMLibPlayHandle* /*pHandle*/)
{
    return RM_OK;
}
