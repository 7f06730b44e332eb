#include "app/cnt_ctrl_app/core/srv_settings.h"

void proc_srv_cnt_trb_shot_set(uint32_t mask)
{
    (void)mask;
}

void procLogoPicUpgrade(const uint8_t* data, uint32_t length)
{
    (void)data;
    (void)length;
}

void CntProcWebLoginReq() {}
