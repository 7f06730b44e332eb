#include "app/cnt_ctrl_app/devices/env_sensor_rep.h"

tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info()
{
    return tThirdPartyEnvParaDevRepInfo{};
}

void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag)
{
    (void)flag;
}
