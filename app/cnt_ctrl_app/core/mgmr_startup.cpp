#include "app/cnt_ctrl_app/core/mgmr_startup.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"
#include "app/cnt_ctrl_app/core/pwr_stat.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t MGMR_TICK_MS = 1000;
constexpr uint32_t MGMR_PWR_ST_FIRST_REPORT_S = 60;
constexpr uint32_t MGMR_ELE_LOCK_START_S = 2;

}  // namespace

void cnt_init_qm74_state()
{
    CntMgmr& m = cnt_mgmr();
    sys_state_set_extend_dev_power(0, eOS_FALSE);
    gpio_set_extend_dev(1, 0);
    sys_state_set_mic_state(eOS_TRUE);
    m.procs.CntCtrlSetLed(LED_MIC_STATE, 1);
    m.timers.gMicOpenDelayTime = 0;
    CntCtrlSetAudio();
}

void mgmr_task_startup(bool arm_tick)
{
    CntMgmr& m = cnt_mgmr();
    sys_state_clear_qrcode();
    memset(m.RfDevOpenLinkTimer, 0, sizeof m.RfDevOpenLinkTimer);
    memset(m.RfDevCloseLinkTimer, 0, sizeof m.RfDevCloseLinkTimer);

    decoder_mcu_state_set(0);

    if (sys_cfg_get_wdg_enable() == 1) {
        if (cnt_wdg_open() != 0) {
            // Runs on without the watchdog: settings are still written back
            // and messages dispatched.
            PrintErrorLine("FATAL Error! Can not open watchdog\n\r");
        } else {
            printf("watchdog enabled ");
        }
    }

    m.cntReportPwrStCount = cnt_get_random_number() + MGMR_PWR_ST_FIRST_REPORT_S;

    if (arm_tick) {
        if (VosEventTimer(MGMR_TICK_MS, nullptr, watch_dog_time_proc, nullptr, 0, VOS_TIMER_PERIODIC) != 0) {
            PrintErrorLine("Start watchdog timer fail!\r");
        }
    }

    SetCntGpioOut(eGPIO_OUT_TYPE_SYSTEM_RUN_LED, 0);
    SetCntGpioOut(eGPIO_OUT_TYPE_ELE_LOCK, 0);
    if (IsQm74DevType() != eOS_FALSE) SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 1);
    const eCntArchType arch = GetCntArchType();
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC_V20) SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_OUT_CTRL, 1);

    sys_state_set_mon_lcd_state(eOS_FALSE);

    if (!(arch == CNT_ARCH_TYPE_QM_XX && dev_is_qm73_device())) SendEleClockDisplayTimeCmd();

    if (IsQm74DevType() != eOS_FALSE) cnt_init_qm74_state();

    if (sys_cfg_get_ele_locker_gpio_level_type() != 0) {
        m.timers.ExtLockPwrTimer = MGMR_ELE_LOCK_START_S;
        ele_lock_set(1);
        sys_state_set_lock_state(eOS_TRUE);
    }

    if (arch == CNT_ARCH_TYPE_NEW_V30_VTX && IsCntSupportSfpPort() != eOS_FALSE) {
        sys_state_set_ang_pc_audio_state(eOS_TRUE);
        sys_state_set_ext_audio_state(eOS_TRUE);
    }

    for (int input = 1; input <= 3; ++input) cnt_set_hdmi_hpd_st(input, 0);

    m.gIoLowEventCtrlInfo = IoEventCtrlInfo{};
    m.gIoHighEventCtrlInfo = IoEventCtrlInfo{};

    const uint8_t shield = sys_cfg_get_shield_device_state();
    if (shield == 1) {
        shield_device_ctrl_power_on();
    } else if (shield == 0) {
        shield_device_ctrl_power_off();
    }

    sys_cfg_default_ele_clock_state_proc();

    sys_state_set_sys_ready_state(eOS_TRUE);

    class_over_alarm_loop_timer_init();
    sys_state_set_server_alarm_extend_time_value_sec(0);
}
