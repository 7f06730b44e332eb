/*
 * Keeps the screen settings in memory, mirrors them to a record file and paces the screen task's
 * periodic work. Loading and saving work on a local copy and take the lock only to publish it, so
 * readers do not wait for file access. The timer part is separate: each tick counts down, and
 * every fifth one posts messages that carry no data.
 */
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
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
    } else if (n < static_cast<long>(sizeof cfg)) {
        PrintErrorLine("%s holds %ld bytes, not %u: no screen controlled\n", REC_PATH_HUAWEI_SCREEN, n,
                       static_cast<unsigned>(sizeof cfg));
        // The short read may have filled the front of cfg, so it is cleared to keep half a record
        // from going live.
        cfg = huaWeiScreenCfgInfo_t{};
    }
    std::lock_guard<std::mutex> g(g_lock);
    g_cfg = cfg;
}

// dataP must point to a full record's worth of bytes. They are copied with memcpy, so the source
// needs no particular alignment.
int save_huawei_screen_cfg(const uint8_t* dataP)
{
    if (dataP == nullptr) return -1;
    huaWeiScreenCfgInfo_t cfg;
    memcpy(&cfg, dataP, sizeof cfg);
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The record goes live before the write, so the new settings apply even when the call then
        // returns -1.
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

// A screenNum of 5 gives 2, while 0 and 1 pass unchanged. The limit matches the two slots of the
// screen state record.
int huawei_screen_num(const huaWeiScreenCfgInfo_t& cfg)
{
    return cfg.screenNum > 2 ? 2 : cfg.screenNum;
}

// Does not rely on a terminator: 32 non-zero bytes give the first 31 as text.
std::string huawei_screen_cfg_text(const char (&field)[32])
{
    return std::string(field, strnlen(field, sizeof field - 1));
}

namespace {
constexpr int HUAWEI_SCREEN_LOGIN_PERIOD = 5;
// Touched by the one-second tick only.
int HUAWEI_SCREEN_LOGIN_TIME = HUAWEI_SCREEN_LOGIN_PERIOD;
// Counts login periods of five ticks, not seconds.
int timerCnt = 0;

void post_timer_msg(uint16_t type)
{
    up::SendMsgToHuaWeiScreen(type, eMSG_SRC_TYPE_TIMER, nullptr, 0);
}
}  // namespace

void proc_huawei_screen_timer()
{
    // Compares the value before the decrement. From 5, the fifth call sees 1 and carries on, and
    // the counter is then set back to 5.
    if (HUAWEI_SCREEN_LOGIN_TIME-- != 1) return;
    HUAWEI_SCREEN_LOGIN_TIME = HUAWEI_SCREEN_LOGIN_PERIOD;
    timerCnt++;
    post_timer_msg(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    // The first sleep check comes on tick 10 and the first control pass on tick 15; on tick 30 all
    // three messages are posted, login first.
    if (timerCnt % 2 == 0) post_timer_msg(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    if (timerCnt % 3 == 0) post_timer_msg(eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT);
}

// The next login pass comes on the fifth tick after this. The counters have no lock, so this must
// not run at the same time as the tick.
void huawei_screen_timer_reset()
{
    HUAWEI_SCREEN_LOGIN_TIME = HUAWEI_SCREEN_LOGIN_PERIOD;
    timerCnt = 0;
}
