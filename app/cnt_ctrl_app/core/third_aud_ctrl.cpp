#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"

void ProcCntThirdAudioAction(uint8_t dev, uint8_t act)
{
    (void)dev;
    (void)act;
}
