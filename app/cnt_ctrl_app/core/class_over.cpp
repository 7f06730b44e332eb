// The class-over alarm: a warning when the class time is up, then the room
// powers off unless the class is extended. The due time is kept on the
// monotonic clock, so setting the wall clock neither fires nor delays it.
#include "app/cnt_ctrl_app/core/class_over.h"

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

uint32_t now_sec()
{
    return static_cast<uint32_t>(sys_clock().mono_ms() / 1000);
}

void set_due(uint32_t due)
{
    cnt_mgmr().g_classOverAlarmExpireTime.store(due);
}

// The due time is reached (wrap-safe).
bool due_reached(uint32_t now, uint32_t due)
{
    return now - due <= 0x80000000u;
}

}  // namespace

void class_over_alarm_loop_timer_init()
{
    set_due(now_sec() + static_cast<uint32_t>(sys_state_get_alarm_time_value_minute()) * 60);
}

void class_over_alarm_loop_extend_timer_init()
{
    const uint32_t serverExt = sys_state_get_server_alarm_extend_time_value_sec();
    const uint32_t ext =
        serverExt != 0 ? serverExt : static_cast<uint32_t>(sys_state_get_alarm_extend_time_value_minute()) * 60;
    set_due(now_sec() + ext);
}

void class_over_server_alarm_expire_timer_clear()
{
    set_due(now_sec());
}

void class_over_alarm_handler()
{
    if (sys_state_get_sys_power() != eOS_TRUE) return;
    if (sys_state_get_cnt_ip_talk_st() != eCNT_IP_TALK_ST_IDLE) return;
    if (IsPanelFwUpgradeTaskActive() == eOS_TRUE) return;
    const uint8_t alarmMin = sys_state_get_alarm_time_value_minute();
    const uint32_t serverExt = sys_state_get_server_alarm_extend_time_value_sec();
    if (alarmMin == 0 && serverExt == 0) return;
    if (sys_state_get_class_over_alarm_act_flag() != 0 || sys_state_get_class_over_alarm_flag() != 0) return;
    if (!due_reached(now_sec(), cnt_mgmr().g_classOverAlarmExpireTime.load())) return;

    if (sys_state_get_class_over_alarm_voice_disable_flag() == 0) {
        sys_state_set_class_over_alarm_act_flag(1);
        ResetClassOverAlarmFile();
        CntCtrlSendAlarmActToPanel();
    }
    sys_state_set_class_over_alarm_flag(1);
    cnt_mgmr().timers.gClassOverTime = MGMR_CLASS_OVER_TIME;
    if (sys_state_get_alarm_extend_time_value_minute() != 0 || serverExt != 0) {
        CntCtrlSendClassOverTipsTimeToPanel(MGMR_CLASS_OVER_TIME);
    }
}

void class_over_time_out_proc()
{
    sys_state_set_class_over_alarm_flag(0);
    cnt_mgmr().timers.gClassOverTime = MGMR_CLASS_OVER_TIME;
    central_ctrl_set_sys_enable_stat(1);
    WriteFlaggedEventLine("[Sys Pwroff Events]: caused by class over timer");
    sendMsgToMgmt(eSVC_MSG_TYPE_PWR_OFF, nullptr, 0);
}
