#include "app/cnt_ctrl_app/lan/json_side_files.h"

// Not built yet: writes nothing.
void ParseRfLinkCfgToJson(const cnt_rf_link_cfg* rfLinkCfg)
{
    (void)rfLinkCfg;
}

// Not built yet: writes nothing.
void ParseSrvSensorsCfgToJson(const envpara_table_cfg_Typedef* srvSensorsCfg)
{
    (void)srvSensorsCfg;
}

// Not built yet: writes nothing.
void ParseSrv5gMicCfgToJson(const cnt_5g_mic_cfg* micCfgP)
{
    (void)micCfgP;
}
