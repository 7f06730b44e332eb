#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the audio processors do nothing.
int CntCtrlAudioModuleInit()
{
    return 0;
}
