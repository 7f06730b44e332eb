#include "app/cnt_ctrl_app/core/srv_settings.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "lib/sys_services/sys_services.h"

void proc_srv_cnt_trb_shot_set(uint32_t mask)
{
    (void)mask;
}

void procLogoPicUpgrade(const tSvcLogoUpgradeMsg& req)
{
    (void)req;
}

void CntProcWebLoginReq() {}

void proc_huawei_screen_cfg(uint32_t len, const uint8_t* dataP)
{
    huaWeiScreenCfgInfo_t cfg;
    if (dataP == nullptr || len < sizeof cfg) {
        PrintErrorLine("The huawei screen config is invalid!!!\n");
        return;
    }
    memcpy(&cfg, dataP, sizeof cfg);
    // The password is never printed.
    printf("huawei screen cfg: isPwrCtrl:%d, userName:%.*s, screenNum:%d\n", cfg.isPwrCtrl,
           static_cast<int>(strnlen(cfg.userName, sizeof cfg.userName)), cfg.userName, cfg.screenNum);
    for (unsigned i = 0; i < cfg.screenNum && i < sizeof cfg.otherCfg / sizeof cfg.otherCfg[0]; ++i) {
        printf("otherCfg:scrId:%d, isCtrl:%d, ip:%x\n", cfg.otherCfg[i].scrId, cfg.otherCfg[i].isCtrl,
               static_cast<unsigned>(cfg.otherCfg[i].ip));
    }
    save_huawei_screen_cfg(dataP);
    PubHuaWeiScreenCfgToServer();
}

void proc_srv_set_common_cfg(const uint8_t* dataP, uint32_t len)
{
    (void)dataP;
    (void)len;
}

void proc_third_aud_dev_cfg(uint32_t len, const uint8_t* dataP)
{
    (void)len;
    (void)dataP;
}
