#include "app/cnt_ctrl_app/store/env_para_rep.h"

#include <mutex>

namespace {
std::mutex g_envMutex;
tThirdPartyEnvParaDevRepInfo g_env = {};
}  // namespace

tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info()
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    return g_env;
}

void sys_state_set_third_party_env_para_rep_info(const tThirdPartyEnvParaDevRepInfo& info)
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    g_env = info;
}

void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag)
{
    std::lock_guard<std::mutex> lock(g_envMutex);
    g_env.infoValidF = flag;
}
