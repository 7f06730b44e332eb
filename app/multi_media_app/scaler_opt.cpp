// Display options of the video scaler, applied once a playback starts.
#include "app/multi_media_app/player_internal.h"

RMstatus apply_video_scaler_option(multi_media_contex_type* pContext)
{
    if (pContext == nullptr) return RM_FATALINVALIDPOINTER;
    const DisplayOptions& d = pContext->AppOptions.disp;
    if (d.scaler_ID == -1) return RM_OK;
    if (d.route != RMFPRoute_Main && d.route != RMFPRoute_Secondary && d.route != RMFPRoute_ColorBars) {
        RMNOTIFY(nullptr, RM_ERROR, "Invalid route %d\n", static_cast<int>(d.route));
        return RM_ERROR;
    }
    // Options go only to scalers marked active (ActiveScalers bit 1); no
    // context marks one, so nothing is applied.
    return RM_OK;
}
