#include "app/cnt_ctrl_app/core/pc_ctrl.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/pc_link_addr.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

constexpr uint32_t PC_POWER_PULSE_MS = 200;
constexpr uint32_t PC_FORCE_OFF_HOLD_S = 10;
constexpr uint32_t PC_RESTART_HOLD_S = 12;
constexpr uint32_t PC_RESTART_CHK_S = 15;
constexpr uint32_t PC_DELAY_OPEN_CHK_S = 40;
constexpr uint32_t PC_WATCH_HOLD_S = 15;
constexpr uint32_t PC_WATCH_OFF_CHK_S = 60;
constexpr int MON_LCD_V20_OUT = 3;

bool is_on(eOsBool v)
{
    return v != eOS_FALSE;
}

bool all_in_pc_board(eCntArchType a)
{
    return a == CNT_ARCH_TYPE_ALL_IN_PC || a == CNT_ARCH_TYPE_ALL_IN_PC_V20 || a == CNT_ARCH_TYPE_NEW_V30_VTX;
}

void set_led(int led, uint8_t v)
{
    cnt_mgmr().procs.CntCtrlSetLed(led, v);
}

// Stops an armed 200 ms release.
bool stop_release_timer()
{
    const tVosTmId id = cnt_mgmr().PcPowerTimerId.exchange(VOS_INVALID_TMID);
    if (id == VOS_INVALID_TMID) return false;
    VosStopTime(id);
    return true;
}

// Holds the button for seconds (AllInPcPwrTimer releases it).
void hold_pc_button(uint32_t seconds)
{
    stop_release_timer();
    cnt_mgmr().timers.AllInPcPwrTimer = seconds;
    printCurTime();
    gpio_set_all_in_pc_pwr(1);
}

void start_waiting(uint8_t st)
{
    CntMgmr& m = cnt_mgmr();
    set_led(LED_VIDEO, 2);
    set_led(LED_ALL_IN_ONE_PC_PWR, 2);
    m.gPcPwrStat = st;
    sys_state_set_cnt_local_pc_state(st);
    m.timers.gPcLedFlashTimer = PC_LED_FLASH_S;
}

void set_monitor(eCntArchType arch, bool on)
{
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC) {
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_LCD, on ? 1 : 0);
    } else if (arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        SetCntGpioOut(MON_LCD_V20_OUT, on ? 0 : 1);
    }
    sys_state_set_mon_lcd_state(on ? eOS_TRUE : eOS_FALSE);
}

bool pc_watch_on(eCntArchType arch)
{
    CntMgmr& m = cnt_mgmr();
    bool changed = false;
    if (!m.allInPcLedState) {
        m.allInPcLedState = true;
        set_led(LED_ALL_IN_ONE_PC_PWR, 1);
        sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_WORKING);
        printf("PC status is active!!!!!!!!!!\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: PC status is active!!!!!!!!!!", "all_in_pc_act_timer_proc");
        m.timers.VideoChSwitchTimer = 1;
        set_monitor(arch, true);
        return true;
    }
    if (is_on(m.video.PcSignalIsActive)) {
        if (sys_state_get_cnt_local_pc_state() == eCNT_CTRL_PC_PWR_STAT_OFF) {
            printf("PC status is opened!!!!!!!!!!\n");
            WriteFlaggedEventLine("[PC Ctrl Events] in %s: PC status is opened!!!!!!!!!!", "all_in_pc_act_timer_proc");
            sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_WORKING);
            changed = true;
        }
        sys_state_set_pc_link_try_open_pwr_flag(0);
    }
    return changed;
}

void pc_watch_closed(eCntArchType arch)
{
    CntMgmr& m = cnt_mgmr();
    m.allInPcLedState = false;
    set_led(LED_ALL_IN_ONE_PC_PWR, 0);
    cnt_set_hdmi_hpd_st(1, 0);
    printf("PC is closed!!!!!!!!!!\n");
    WriteFlaggedEventLine("[PC Ctrl Events] in %s: PC is closed!!!!!!!!!!", "all_in_pc_act_timer_proc");
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_OFF);
    if (sys_state_get_pc_link_try_open_pwr_flag() != 0 && m.timers.AllInPcPwrTimer != 0) {
        m.timers.AllInPcPwrTimer = 1;
        m.timers.AllInPcPwrOnChkTimer = 1;
    }
    m.video.PcSignalIsActive = eOS_FALSE;
    set_monitor(arch, false);
}

void door_lock_countdown(eCntArchType arch)
{
    if (arch != CNT_ARCH_TYPE_ALL_IN_PC && arch != CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    CntMgmr& m = cnt_mgmr();
    if (!mgmr_countdown(m.allInOnPcDoorLockOpenCount)) return;
    if (sys_state_get_pc_door_lock_state() == 0) return;
    all_in_one_pc_door_lock_set(0);
    sys_state_set_pc_door_lock_state(eOS_FALSE);
    set_led(LED_ALL_IN_ONE_PC_DOOR_LOCK, 0);
}

void built_in_start_retry()
{
    tMgmrTimers& t = cnt_mgmr().timers;
    if (is_on(AllinPcIsOpen())) {
        if (t.AllInPcPwrOnChkTimer != 0) return;
        printf("start to restart PC!!!!!!!!!!!!!\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: start to restart PC!!!!!!!!!!!!!",
                              "link_pc_wol_update_delay_time");
        t.AllInPcPwrOnChkTimer = PC_RESTART_CHK_S;
        hold_pc_button(PC_RESTART_HOLD_S);
        return;
    }
    if (t.AllInPcPwrOnChkTimer != 0 || t.AllInPcPwrTimer != 0) return;
    printf("start to open pc by delay !!!!!!!!!!!!!\n");
    WriteFlaggedEventLine("[PC Ctrl Events] in %s: start to open pc by delay !!!!!!!!!!!!!",
                          "link_pc_wol_update_delay_time");
    t.AllInPcPwrOnChkTimer = PC_DELAY_OPEN_CHK_S;
    press_pc_button_200ms(true, "link_pc_wol_update_delay_time");
}

}  // namespace

void printCurTime()
{
    const time_t now = static_cast<time_t>(sys_clock().wall_s());
    struct tm tmv;
    localtime_r(&now, &tmv);
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    printf("%04d-%02d-%02d %02d:%02d:%02d.%-6.3d\n", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour,
           tmv.tm_min, tmv.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

int32_t PcPowerTimerProc(void* arg)
{
    (void)arg;
    printCurTime();
    cnt_mgmr().PcPowerTimerId.store(VOS_INVALID_TMID);
    gpio_set_all_in_pc_pwr(0);
    return 0;
}

void press_pc_button_200ms(bool stopSaid, const char* fn)
{
    gpio_set_all_in_pc_pwr(1);
    if (stop_release_timer() && stopSaid && fn != nullptr) {
        printf("start to stop pc power delay timer!!\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: start to stop pc power delay timer!!", fn);
    }
    printCurTime();
    tVosTmId id = VOS_INVALID_TMID;
    VosEventTimer(PC_POWER_PULSE_MS, &id, PcPowerTimerProc, nullptr, 0, VOS_TIMER_ONE_SHOT);
    // The release may already have run and cleared nothing of ours.
    tVosTmId none = VOS_INVALID_TMID;
    cnt_mgmr().PcPowerTimerId.compare_exchange_strong(none, id);
}

eOsBool all_in_pc_act_timer_proc()
{
    const eCntArchType arch = GetCntArchType();
    if (!all_in_pc_board(arch)) return eOS_FALSE;
    CntMgmr& m = cnt_mgmr();
    tMgmrTimers& t = m.timers;
    bool changed = false;
    if (is_on(AllinPcIsOpen())) {
        changed = pc_watch_on(arch);
    } else if (m.allInPcLedState) {
        pc_watch_closed(arch);
        changed = true;
    }
    door_lock_countdown(arch);
    if (t.AllInPcPwrOffChkTimer != 0) --t.AllInPcPwrOffChkTimer;
    if (t.AllInPcPwrOnChkTimer != 0) --t.AllInPcPwrOnChkTimer;
    if (t.AllInPcPwrTimer != 0) {
        if (--t.AllInPcPwrTimer == 0) {
            printCurTime();
            gpio_set_all_in_pc_pwr(0);
        }
    } else if (t.AllInPcPwrOffChkTimer == 0 && is_on(AllinPcIsOpen()) && !is_on(sys_state_get_sys_power())) {
        printf("force ALL in PC power off\n");
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: force ALL in PC power off", "all_in_pc_act_timer_proc");
        t.AllInPcPwrOffChkTimer = PC_WATCH_OFF_CHK_S;
        hold_pc_button(PC_WATCH_HOLD_S);
    }
    return changed ? eOS_TRUE : eOS_FALSE;
}

void link_pc_wol_update_delay_time()
{
    CntMgmr& m = cnt_mgmr();
    // "Local PC state OFF" read as: the linked PC is not working (starting
    // sets it to 2 and a seen PC to 1, so OFF never holds while needed).
    if (!is_on(sys_state_get_sys_power()) || is_on(IsLinkPcOnLine()) || m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_WORKING) {
        return;
    }
    if (sys_cfg_is_pc_linkage_open() == 0) return;
    uint8_t linkage = 0;
    {
        auto pc = sys_cfg_get_pc_linkage_cfg();
        if (pc) linkage = pc->linkage;
    }
    if (linkage != 0 && m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_OPENING && m.timers.LinkPcWolTimer == 0) {
        m.timers.LinkPcWolTimer = LINK_PC_WOL_S;
    }
    if (all_in_pc_board(GetCntArchType()) && sys_state_get_pc_link_try_open_pwr_flag() != 0) built_in_start_retry();
}

void pc_led_flash_time_proc()
{
    const eCntArchType arch = GetCntArchType();
    if (arch == CNT_ARCH_TYPE_QM_XX || arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) return;
    cnt_mgmr().gPcPwrStat = eCNT_CTRL_PC_PWR_STAT_OFF;
    set_led(LED_ALL_IN_ONE_PC_PWR, 0);
    set_led(LED_VIDEO, 0);
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_OFF);
}

void proc_ext_linkage_pc_status(uint8_t status)
{
    if (sys_cfg_is_ext_pc_linked() == 0) return;
    CntMgmr& m = cnt_mgmr();
    const bool v30 = GetCntArchType() == CNT_ARCH_TYPE_NEW_V30_VTX;
    if (status != 0) {
        if (!is_on(sys_state_get_sys_power())) return;
        set_led(v30 ? LED_ALL_IN_ONE_PC_PWR : LED_VIDEO, 1);
        sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_WORKING);
        m.timers.gPcLedFlashTimer = 0;
        m.gPcPwrStat = eCNT_CTRL_PC_PWR_STAT_WORKING;
        return;
    }
    pclink_cfg file{};
    load_linkage_pc_cfg(&file);
    char cur[sizeof file.ip] = {};
    {
        auto pc = sys_cfg_get_pc_linkage_cfg();
        if (pc) memcpy(cur, pc->ip, sizeof cur);
    }
    if (memcmp(cur, file.ip, sizeof cur) != 0) {
        printf("LINK_PC_OFFLINE!!! set cur linkpc ip(%.32s) to web config ip(%.32s).\n", cur, file.ip);
        char ip[sizeof file.ip + 1] = {};
        memcpy(ip, file.ip, sizeof file.ip);
        sys_cfg_set_pc_linkage_ip(ip);
    }
    if (v30) {
        set_led(LED_ALL_IN_ONE_PC_PWR, 0);
    } else {
        set_led(LED_VIDEO, 0);
        set_led(LED_ALL_IN_ONE_PC_PWR, 0);
    }
    m.timers.gPcLedFlashTimer = 0;
    sys_state_set_cnt_local_pc_state(eCNT_CTRL_PC_PWR_STAT_OFF);
    m.gPcPwrStat = eCNT_CTRL_PC_PWR_STAT_OFF;
}

void proc_local_pc_pwr_action(uint8_t pcCmd)
{
    CntMgmr& m = cnt_mgmr();
    const bool builtIn = all_in_pc_board(GetCntArchType());
    const bool ext = sys_cfg_is_ext_pc_linked() != 0;
    const bool localOff = sys_state_get_cnt_local_pc_state() == eCNT_CTRL_PC_PWR_STAT_OFF;
    printf("pc local pwr action: %d\n", pcCmd);
    if (pcCmd == 1) {
        if (!is_on(sys_state_get_sys_power())) return;
        if (localOff) {
            if (builtIn) {
                printf("PC power on by server!!!!!!!!\n");
                press_pc_button_200ms();
            }
            if (ext) {
                cnt_send_wol_to_pc();
                m.timers.LinkPcWolTimer = LINK_PC_WOL_S;
                if (m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_OFF) start_waiting(eCNT_CTRL_PC_PWR_STAT_OPENING);
            }
        }
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: PC power on by server!!!!!!!!", "proc_local_pc_pwr_action");
        return;
    }
    if (pcCmd == 0) {
        sys_state_set_pc_link_try_open_pwr_flag(0);
        if (!localOff) {
            if (builtIn) {
                printf("PC power off by server!!!!!!!!\n");
                press_pc_button_200ms();
            }
            if (ext) {
                m.procs.SendInfoTolinkagePc(2);
                if (m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_WORKING) start_waiting(eCNT_CTRL_PC_PWR_STAT_CLOSING);
            }
        }
        WriteFlaggedEventLine("[PC Ctrl Events] in %s: PC power off by server!!!!!!!!", "proc_local_pc_pwr_action");
        return;
    }
    if (!localOff) {
        sys_state_set_pc_link_try_open_pwr_flag(0);
        if (builtIn) {
            printf("force ALL in PC power off by server!!!!!!!!!\n");
            hold_pc_button(PC_FORCE_OFF_HOLD_S);
        }
        if (ext) {
            m.procs.SendInfoTolinkagePc(2);
            if (m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_WORKING) start_waiting(eCNT_CTRL_PC_PWR_STAT_CLOSING);
        }
    }
    WriteFlaggedEventLine("[PC Ctrl Events] in %s: force ALL in PC power off by server!!!!!!!!!",
                          "proc_local_pc_pwr_action");
}

void proj_ctrl_video_switch()
{
    CntMgmr& m = cnt_mgmr();
    if (is_on(IsLinkPcOnLine())) {
        if (m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_WORKING) start_waiting(eCNT_CTRL_PC_PWR_STAT_CLOSING);
        m.procs.SendInfoTolinkagePc(2);
        return;
    }
    if (m.gPcPwrStat == eCNT_CTRL_PC_PWR_STAT_OFF) start_waiting(eCNT_CTRL_PC_PWR_STAT_OPENING);
    cnt_send_wol_to_pc();
    m.timers.LinkPcWolTimer = LINK_PC_WOL_S;
}
