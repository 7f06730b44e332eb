// The device's base information reported to the server.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_state.h"

// The architecture is decided first, then the first two characters of the device id pick the model
// or its receive flags.
tMqttDevBaseInfo sys_state_get_base_info()
{
    tMqttDevBaseInfo info;
    // All function flags start at 0, so each branch sets only those its model has.
    memset(&info, 0, sizeof(info));
    snprintf(info.versionNum, sizeof(info.versionNum), "R%d.%d.%d", 8, 6, 1);
    snprintf(info.platform, sizeof(info.platform), "SIGMA");

    const char* id = central_ctrl_get_dev_id();
    tDevFunctionInfo& f = info.function;
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX) {
        // Asked before the id prefix is looked at. The fallback branch below also reports "qm74"
        // but leaves extDevCtrl at 0.
        if (IsQm74DevType()) {
            snprintf(info.devName, sizeof(info.devName), "qm74");
            f.extDevCtrl = f.audioRcv = f.videoRcv = f.rfDevCtrl = f.elecClockCtrl = f.rf32Channel = 1;
        } else if (strncmp(id, "40", 2) == 0) {
            snprintf(info.devName, sizeof(info.devName), "qm72");
            f.audioRcv = 1;
        } else if (strncmp(id, "48", 2) == 0) {
            snprintf(info.devName, sizeof(info.devName), "qm73");
            f.audioRcv = f.videoRcv = 1;
        } else {
            snprintf(info.devName, sizeof(info.devName), "qm74");
            f.audioRcv = f.videoRcv = f.rfDevCtrl = f.elecClockCtrl = f.rf32Channel = 1;
        }
        return info;
    }

    snprintf(info.devName, sizeof(info.devName), "vtxx");
    f.extDevCtrl = f.rfDevCtrl = f.elecClockCtrl = f.rf32Channel = 1;
    // Here the prefix adds only receive flags; with other ids audioRcv and videoRcv stay 0.
    if (strncmp(id, "20", 2) == 0) {
        f.audioRcv = 1;
    } else if (strncmp(id, "28", 2) == 0) {
        f.audioRcv = f.videoRcv = 1;
    }
    // Depends on the panels in the auxiliary-device table at this moment, so two calls can give
    // different results. The QM branch has returned before this point.
    if (IsSupportVx70()) f.liveClass = f.webRtcAudio = 1;
    return info;
}
