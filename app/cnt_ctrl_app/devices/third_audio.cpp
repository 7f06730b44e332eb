#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the external-audio task does nothing.
int CtrlThirdAudioModuleInit()
{
    return 0;
}
