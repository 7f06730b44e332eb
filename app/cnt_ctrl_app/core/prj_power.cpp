#include "app/cnt_ctrl_app/core/prj_power.h"

void proj_ctrl_power_on() {}

void proj_ctrl_power_off() {}

void hdbt_proj_ctrl_power_on() {}

void hdbt_proj_ctrl_power_off() {}

eOsBool proj_ctrl_close_timer_proc()
{
    return eOS_FALSE;
}

eOsBool proj_ctrl_power_on_delay_time_proc()
{
    return eOS_FALSE;
}

eOsBool proj_ctrl_open_time_proc()
{
    return eOS_FALSE;
}

eOsBool proj_ctrl_lamp_detect_time()
{
    return eOS_FALSE;
}

eOsBool hdbt_proj_ctrl_close_timer_proc()
{
    return eOS_FALSE;
}

eOsBool hdbt_proj_ctrl_open_time_proc()
{
    return eOS_FALSE;
}

eOsBool hdbt_proj_ctrl_lamp_detect_time()
{
    return eOS_FALSE;
}

eOsBool proj_brd_action_proc()
{
    return eOS_FALSE;
}

eOsBool proj_ctrl_power_off_time_proc()
{
    return eOS_FALSE;
}

eOsBool hdbt_proj_ctrl_power_off_time_proc()
{
    return eOS_FALSE;
}

void hdbt_prj_action_proc() {}
