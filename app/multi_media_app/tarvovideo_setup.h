// Network video plug-in: the handle check, the set-up of a run and the
// release of its SDK objects.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// RM_OK when the handle and its callbacks are all there.
RMstatus check_handle(struct RMLibPlayHandle* pHandle);
// The set-up of a run on its fresh workspaces; the failing step's status.
// The set-up of a run on its fresh workspaces: the status the run ends with
// when it fails; *pRunLoop tells whether the main loop runs.
RMstatus tarvovideo_setup(struct RMLibPlayHandle* pHandle, RMbool* pRunLoop);
RMstatus close_resources(struct RMLibPlayHandle* pHandle);
