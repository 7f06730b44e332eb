#include "app/cnt_ctrl_app/lan/vlan_cfg.h"

// Not built yet: sends nothing.
void ProcWebVlanCfg(const uint8_t* p_data, uint32_t dataLen)
{
    (void)p_data;
    (void)dataLen;
}

// Not built yet: applies nothing.
void ProcSrvSetVlanCfg(const srv_vlan_config* cfgP)
{
    (void)cfgP;
}
