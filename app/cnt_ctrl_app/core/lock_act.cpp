/*
 * Opens the electric lock for a signed-in user and resets the class-over alarm when a card is
 * accepted again.
 */
#include "app/cnt_ctrl_app/core/lock_act.h"

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

void proc_ctrl_ele_lock_act()
{
    if (sys_state_get_sys_power() != eOS_TRUE) return;
    // With the broadcast-audio switch the relay switches the speakers.
    if (sys_cfg_get_aud_brd_switch_en_flag() != 0) return;
    // A lock that is already open keeps its running timer; another card does not extend the time.
    if (sys_state_get_lock_state() != 0) return;
    ele_lock_set(1);
    // Loaded with the configured delay right after the relay is switched on.
    cnt_mgmr().timers.ExtLockPwrTimer = static_cast<uint32_t>(sys_cfg_get_ele_lock_delay());
    sys_state_set_lock_state(eOS_TRUE);
    CntCtrlSetLed(LED_ELE_LOCK, 1);
}

void IcSuccessdDelayUsedAction()
{
    // Both flags are cleared before the panel call, which takes no argument for the new state.
    sys_state_set_class_over_alarm_act_flag(0);
    sys_state_set_class_over_alarm_flag(0);
    CntCtrlSendAlarmActToPanel();
    class_over_alarm_loop_timer_init();
    cnt_mgmr().timers.gClassOverTime = 0;
    CntCtrlSendClassOverTipsTimeToPanel(0);
}
