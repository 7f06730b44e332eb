// Dispatch of RF device and air-conditioner messages.
#include <cstring>

#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/prj_power.h"
#include "app/cnt_ctrl_app/core/rf_actions.h"
#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t RF_NAME_MAX = 20;
constexpr uint32_t RF_PWR_PERIOD_MAX = 120;
constexpr uint32_t RF_PWR_VALUE_MAX = 100;
constexpr int CFG_TYPE_AIR_MODE_NAMES = 17;

static_assert(sizeof(tSvcRfDevCtrlMsg) == CNT_RF_DEV_MAX, "one request byte per RF id");
static_assert(sizeof(tRfDevName::name) == RF_NAME_MAX, "RF device name field");

// Type 43: the server's control bytes for every RF id.
bool proc_rf_dev_ctrl(const tSvcMsg* msg)
{
    if (msg->length != sizeof(tSvcRfDevCtrlMsg)) return false;
    const tSvcRfDevCtrlMsg req = SvcMsgRecord<tSvcRfDevCtrlMsg>(msg);
    tRfDevByteArray ctrl, act;
    {
        auto g = sys_state_get_rf_dev_ctrl();
        memcpy(ctrl, *g, sizeof ctrl);
    }
    {
        auto g = sys_state_get_rf_dev_cur_local_act();
        memcpy(act, *g, sizeof act);
    }
    tRfDevByteArray newCtrl, newAct, sent;
    memcpy(newCtrl, ctrl, sizeof ctrl);
    memcpy(newAct, act, sizeof act);
    memcpy(sent, req.cmd, 2);
    const bool lcdPanel = PanelIsLcdPanelType() == eOS_TRUE;
    tMgmrProcs& p = cnt_mgmr().procs;
    for (uint8_t id = RF_FIRST_DEV_ID; id < CNT_RF_DEV_MAX; ++id) {
        const uint8_t d = req.cmd[id];
        const uint8_t status = sys_state_get_special_rf_dev_status(id);
        const uint8_t st = static_cast<uint8_t>(lcdPanel ? (status & 0x80) : (status & 0x07));
        const uint8_t m = static_cast<uint8_t>((d & 0x80) != 0 ? (d & 0xC0) : (ctrl[id] & 0xC0));
        uint8_t v;
        if ((d & 0x08) != 0) {
            v = static_cast<uint8_t>(m | (d & 0x0F));
            newCtrl[id] = v;
        } else {
            v = static_cast<uint8_t>(m | (act[id] & 0x0F));
            newCtrl[id] = static_cast<uint8_t>(m | (ctrl[id] & 0x0F));
        }
        if (RfIdIsLcd(id)) {
            sent[id] = act[id];
        } else {
            newAct[id] = v;
            sent[id] = v;
        }
        if (IsValidRfAirModeCmd(d) == eOS_TRUE) RfSetLastValid(id, d & 0x0F);
        const uint8_t led = GetLocalAcLedTypeFromRfId(id);
        if (led == PANEL_LED_INVALID) continue;
        const uint8_t want = (m & 0x40) != 0 && st != 0 ? 1 : 0;
        if (CntCtrlGetLed(led) != want) p.CntCtrlSetLed(led, want);
    }
    {
        auto g = sys_state_get_rf_dev_ctrl();
        memcpy(*g, newCtrl, sizeof newCtrl);
    }
    for (uint8_t id = RF_FIRST_DEV_ID; id < CNT_RF_DEV_MAX; ++id) sys_state_set_rf_dev_cur_local_act(id, newAct[id]);
    if (memcmp(ctrl, newCtrl, sizeof ctrl) != 0) CntCtrlSendOrigRfDevCtrl();
    if (memcmp(act, newAct, sizeof act) != 0) CntCtrlSendSpecialRfDevCtrl(sent);
    save_system_state();
    return true;
}

// Type 46: an RF device's power report.
bool proc_rf_dev_pwr_st_report(const tSvcMsg* msg)
{
    const tSvcRfDevPwrReportMsg rep = SvcMsgRecord<tSvcRfDevPwrReportMsg>(msg);
    const uint8_t id = rep.channel;
    if (id >= CNT_RF_DEV_MAX) return false;
    const uint16_t idx = rep.idx.get();
    if (idx == sys_state_get_rf_dev_pwr_st_idx(id)) return false;
    const uint16_t period = rep.period.get();
    const uint16_t value = rep.value.get();
    if (period <= RF_PWR_PERIOD_MAX && value <= RF_PWR_VALUE_MAX) {
        sys_state_set_rf_dev_pwr_st_idx(id, idx);
        sys_state_set_dev_cur_pwr_st_val(id, sys_state_get_dev_cur_pwr_st_val(id) + value);
        sys_state_set_dev_cur_pwr_st_period(id, sys_state_get_dev_cur_pwr_st_period(id) + period);
    } else {
        WriteFlaggedEventLine("[Rf dev pwr report error] devId:%d, idx:%d, period:%d, pwrVal:%d", id, idx, period,
                              value);
    }
    return false;
}

// Type 58: the device keys of newer panels.
bool proc_dev_ctrl_ext_act(const tSvcMsg* msg)
{
    const tSvcDevCtrlExtMsg rec = SvcMsgRecord<tSvcDevCtrlExtMsg>(msg);
    const uint8_t kind = rec.type;
    if ((kind >= 1 && kind <= 3) || (kind >= 8 && kind <= 13)) {
        WriteFlaggedEventLine("[Rf Ctrl Events]: VX63 panel send rfCtrl, rfId:%d, cmd:0x%02x", rec.rfId, rec.action);
        proc_86_box_air_ctrl_req(rec.rfId, rec.action);
        return false;
    }
    if ((kind >= 0x81 && kind <= 0x83) || (kind >= 0x88 && kind <= 0x8D)) {
        WriteFlaggedEventLine("[Rf Ctrl Events]: VX62 panel send rfCtrl, rfId:%d", rec.rfId);
        proc_air_buttom_action(rec.rfId);
        return false;
    }
    switch (kind) {
    case 4:
        WriteFlaggedEventLine("[PC Ctrl Events]: click devices allon/alloff button, panel send PC pwr action cmd:%d",
                              rec.action);
        proc_local_pc_pwr_action(rec.action);
        return false;
    case 5:
        if (rec.action == 1) {
            WriteFlaggedEventLine("[First-Proj Open Events]: click devices allon button, panel send");
            proj_ctrl_power_on();
        } else {
            WriteFlaggedEventLine("[First-Proj Close Events]: click devices alloff button, panel send");
            proj_ctrl_power_off();
        }
        return true;
    case 6:
        if (rec.action == 1) {
            WriteFlaggedEventLine("[Hdbt-Proj Open Events]: click devices allon button, panel send");
            hdbt_proj_ctrl_power_on();
        } else {
            WriteFlaggedEventLine("[Hdbt-Proj Close Events]: click devices alloff button, panel send");
            hdbt_proj_ctrl_power_off();
        }
        return true;
    case 7:
        if (rec.action == 1) {
            sys_state_set_class_over_alarm_flag(0);
            sys_state_set_class_over_alarm_act_flag(0);
            class_over_alarm_loop_extend_timer_init();
            cnt_mgmr().timers.gClassOverTime = MGMR_CLASS_OVER_TIME;
        }
        return false;
    default:
        return false;
    }
}

// Type 65: the 32 RF device names.
bool proc_rf_dev_name_map(const tSvcMsg* msg)
{
    const tRfDevNameMap map = SvcMsgRecord<tRfDevNameMap>(msg);
    for (uint8_t id = 0; id < CNT_RF_DEV_MAX; ++id) {
        tRfDevName name = map.devName[id];
        if (name.nameLen > RF_NAME_MAX) name.nameLen = RF_NAME_MAX;
        sys_state_set_rf_dev_name(id, &name);
    }
    save_rf_dev_name_map();
    CntCtrlSendRfDevNameMapConfig();
    PubRfCfgToServer();
    return true;
}

}  // namespace

bool mgmr_on_rf_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_RF_DEV_CTRL:
        return proc_rf_dev_ctrl(msg);
    case eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT:
        return proc_rf_dev_pwr_st_report(msg);
    case eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE:
        proc_rf_dev_state_report(msg->length, msg->data);
        return false;
    case eSVC_MSG_TYPE_LOCAL_AC_ACT: {
        const uint8_t id = SvcMsgRecord<tSvcByteMsg>(msg).value;
        WriteFlaggedEventLine("[Rf Ctrl Events]: old panel send rfCtrl, rfId:%d", id);
        proc_air_buttom_action(id);
        return false;
    }
    case eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT:
        return proc_dev_ctrl_ext_act(msg);
    case eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD:
        return proc_rf_dev_name_map(msg);
    case eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG:
        CntCtrlSendAirModeNameMapConfig();
        PubDeviceCfgToServer(CFG_TYPE_AIR_MODE_NAMES);
        return true;
    default:
        return false;
    }
}
