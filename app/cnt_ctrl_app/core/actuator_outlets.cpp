// Locks, the decoder board's power, the external outlets, the projector mains
// relay and the shield-device power.
#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"

namespace {

bool arch_is(eCntArchType a)
{
    return GetCntArchType() == a;
}

int level_of(int on)
{
    return on == 1 ? 1 : 0;
}

// Outlet 0 (ext_pwr1) is output 11 on the older boards, output 12 elsewhere.
int ext_pwr1_dev()
{
    return arch_is(CNT_ARCH_TYPE_OLD_VTX) || arch_is(CNT_ARCH_TYPE_NEW_V25_VTX) ? 0 : 1;
}

void ext_pwr1_ctrl(bool on)
{
    if (IsQm74DevType() == eOS_TRUE) return;
    sys_state_set_extend_dev_power(0, on ? eOS_TRUE : eOS_FALSE);
    gpio_set_extend_dev(ext_pwr1_dev(), on ? 1 : 0);
}

void ext_pwr2_ctrl(bool on)
{
    if (!arch_is(CNT_ARCH_TYPE_OLD_VTX) && !arch_is(CNT_ARCH_TYPE_NEW_V25_VTX)) return;
    sys_state_set_extend_dev_power(1, on ? eOS_TRUE : eOS_FALSE);
    gpio_set_extend_dev(1, on ? 1 : 0);
}

cnt_power_interface_cfg power_interfaces()
{
    auto g = sys_cfg_get_power_interface_cfg();
    cnt_power_interface_cfg c{};
    if (g) c = *g;
    return c;
}

void ext_pwr3_ctrl(bool on)
{
    if (arch_is(CNT_ARCH_TYPE_QM_XX)) return;
    if (power_interfaces().screenPowerInterface != ePOWER_INTERFACE_SHIELD_DEVICE && sys_cfg_get_prj_scrn_used() != 0) {
        return;
    }
    sys_state_set_extend_dev_power(2, on ? eOS_TRUE : eOS_FALSE);
    gpio_set_extend_dev(2, on ? 1 : 0);
}

}  // namespace

void all_in_one_pc_door_lock_set(int on)
{
    if (!arch_is(CNT_ARCH_TYPE_ALL_IN_PC) && !arch_is(CNT_ARCH_TYPE_ALL_IN_PC_V20)) return;
    SetCntGpioOut(eGPIO_OUT_TYPE_DOOR_LOCK, level_of(on));
}

void ele_lock_set(int on)
{
    if (arch_is(CNT_ARCH_TYPE_QM_XX) || arch_is(CNT_ARCH_TYPE_ALL_IN_PC)) return;
    bool polarity = sys_cfg_get_ele_locker_gpio_level_type() != 0;
    bool level = on == 1 ? !polarity : polarity;
    SetCntGpioOut(eGPIO_OUT_TYPE_ELE_LOCK, level ? 1 : 0);
}

void decoder_mcu_state_set(int on)
{
    if (arch_is(CNT_ARCH_TYPE_ALL_IN_PC) || arch_is(CNT_ARCH_TYPE_ALL_IN_PC_V20)) return;
    if (IsCntSupportVlanCfg() == eOS_TRUE) return;
    SetCntGpioOut(eGPIO_OUT_TYPE_MA, level_of(on));
}

void ext_pwr1_ctrl_on()
{
    ext_pwr1_ctrl(true);
}

void ext_pwr1_ctrl_off()
{
    ext_pwr1_ctrl(false);
}

void ext_pwr2_ctrl_on()
{
    ext_pwr2_ctrl(true);
}

void ext_pwr2_ctrl_off()
{
    ext_pwr2_ctrl(false);
}

void cnt_local_ext_pwr3_ctrl_on()
{
    ext_pwr3_ctrl(true);
}

void cnt_local_ext_pwr3_ctrl_off()
{
    ext_pwr3_ctrl(false);
}

void dev_set_prj_pwr_ctrl_on()
{
    if (!arch_is(CNT_ARCH_TYPE_QM_XX)) {
        sys_state_set_extend_dev_power(1, eOS_TRUE);
        SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 1);
        return;
    }
    if (sys_state_get_extend_dev_power(0) == eOS_TRUE) return;
    if (IsQm74DevType() == eOS_TRUE || dev_is_qm73_device() != 0) {
        sys_state_set_extend_dev_power(0, eOS_TRUE);
        gpio_set_extend_dev(1, 1);
    }
}

void dev_set_prj_pwr_ctrl_off()
{
    if (!arch_is(CNT_ARCH_TYPE_QM_XX)) {
        sys_state_set_extend_dev_power(1, eOS_FALSE);
        SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 0);
        return;
    }
    if (IsQm74DevType() != eOS_TRUE) {
        // The outlet also feeds the room's audio: keep it while the room is on
        // or a broadcast plays.
        if (sys_state_get_extend_dev_power(0) != eOS_TRUE) return;
        if (sys_state_get_sys_power() == eOS_TRUE) return;
        if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) return;
    }
    sys_state_set_extend_dev_power(0, eOS_FALSE);
    gpio_set_extend_dev(1, 0);
}

void shield_device_ctrl_power_on()
{
    cnt_power_interface_cfg c = power_interfaces();
    if (c.extendPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) ext_pwr1_ctrl_on();
    if (c.screenPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) cnt_local_ext_pwr3_ctrl_on();
    if (c.mainPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) dev_set_prj_pwr_ctrl_on();
}

void shield_device_ctrl_power_off()
{
    cnt_power_interface_cfg c = power_interfaces();
    if (c.extendPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) ext_pwr1_ctrl_off();
    if (c.screenPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) cnt_local_ext_pwr3_ctrl_off();
    if (c.mainPowerInterface == ePOWER_INTERFACE_SHIELD_DEVICE) dev_set_prj_pwr_ctrl_off();
}
