#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "lib/records/record_file.h"
#include "lib/sys_services/sys_services.h"

namespace {

std::mutex g_lock;
huaWeiScreenCfgInfo_t g_cfg = {};

constexpr mode_t HUAWEI_CFG_MODE = 0600;

void write_failed(const char* fmt)
{
    PrintErrorLine(fmt, REC_PATH_HUAWEI_SCREEN);
}

}  // namespace

void load_huawei_screen_cfg()
{
    huaWeiScreenCfgInfo_t cfg = {};
    const long n = record_file_read(REC_PATH_HUAWEI_SCREEN, &cfg, sizeof cfg);
    if (n == RECORD_FILE_MISSING) {
        if (record_file_write(REC_PATH_HUAWEI_SCREEN, &cfg, sizeof cfg, HUAWEI_CFG_MODE) != 0)
            write_failed("Error, cannot open %s for reading.\n");
    } else if (n < 0) {
        write_failed("Error, cannot open %s for reading.\n");
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_cfg = cfg;
}

int save_huawei_screen_cfg(const uint8_t* dataP)
{
    if (dataP == nullptr) return -1;
    huaWeiScreenCfgInfo_t cfg;
    memcpy(&cfg, dataP, sizeof cfg);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_cfg = cfg;
    }
    if (record_file_write(REC_PATH_HUAWEI_SCREEN, &cfg, sizeof cfg, HUAWEI_CFG_MODE) != 0) {
        write_failed("Error, cannot open %s for writing.\n");
        return -1;
    }
    return 0;
}

huaWeiScreenCfgInfo_t sys_cfg_get_huawei_screen_cfg()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_cfg;
}

uint8_t sys_cfg_get_huawei_screen_is_pwr_ctrl()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_cfg.isPwrCtrl;
}

void proc_huawei_screen_timer() {}
