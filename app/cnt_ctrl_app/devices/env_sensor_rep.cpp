#include "app/cnt_ctrl_app/devices/env_sensor_rep.h"

tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info()
{
    return tThirdPartyEnvParaDevRepInfo{};
}
