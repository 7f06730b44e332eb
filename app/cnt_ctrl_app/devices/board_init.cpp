#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/multi_media_app/multi_media.h"

struct RUA* gpRUAP = nullptr;

void InitSigmaFirstInfo()
{
    RMMemset(&gTarvoMediaPlayCtrlInfo, 0, sizeof gTarvoMediaPlayCtrlInfo);
    gpRUAP = nullptr;
    RMstatus status = RUACreateInstance(&gpRUAP, 0);
    if (status != RM_OK) {
        printf("Error creating RUA instance (%s)\n", RMstatusToString(status));
        gpRUAP = nullptr;
        return;
    }
}
