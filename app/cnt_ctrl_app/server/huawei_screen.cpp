/*
 * Keeps up to two conference screens in step with the projectors they stand in for. Commands and
 * timer messages arrive on one queue, and one task runs them in order, so a slow HTTP exchange
 * delays those behind it. Each screen has a login flag and a power state: the login pass sets the
 * flag, the sleep check then finds the power state, and commands go only to a screen that is
 * logged in and not offline. A failed command marks the screen offline, which makes the next login
 * pass start over. Screen ids run from 1, array indices from 0.
 */
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/server/huawei_screen_http.h"
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/huawei_screen_state.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Projector command slots (ePrjCmd) the projector procedures pass.
enum : int {
    PRJ_CMD_OPEN = 0,
    PRJ_CMD_CLOSE = 1,
    PRJ_CMD_CHNN1 = 2,
    PRJ_CMD_CHNN2 = 3,
    PRJ_CMD_CHNN3 = 4,
    PRJ_CMD_CHNN4 = 5,
};

bool logged_in(int id)
{
    return sys_state_get_huawei_screen_login(id);
}

// The sleep check asks for logged_in alone, since it is the step that brings a newly logged-in
// screen out of the offline state.
bool usable(int id)
{
    return logged_in(id) && sys_state_get_huawei_screen_power_state(id) != eHUAWEI_SCREEN_STATE_TYPE_OFFLINE;
}

// The request body carries chnl only for the channel switch, so other commands can leave the
// default.
int send_api(int id, eHuaWeiScreenWebApiCmd cmd, eHuaWeiScreenInputType chnl = eHUAWEI_SCREEN_INPUT_TYPE_OPS)
{
    const tHuaWeiScreenApiData api = {static_cast<uint8_t>(id), cmd, chnl};
    return huawei_screen_http_api_send(&api);
}

void screen_wake(int id)
{
    const bool ok = send_api(id, eHUAWEI_SCREEN_WEB_API_WAKE_UP) == 0;
    sys_state_set_huawei_screen_power_state(id,
                                            ok ? eHUAWEI_SCREEN_STATE_TYPE_OPEN : eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
}

// Power-down (the screen goes offline whatever the answer) or sleep.
void screen_close(int id)
{
    // After a power-down the login is dropped as well, so the screen takes no command until a
    // login pass and a sleep check have succeeded. After a successful sleep request it stays
    // logged in and a command can wake it.
    if (sys_cfg_get_huawei_screen_is_pwr_ctrl() == 1) {
        send_api(id, eHUAWEI_SCREEN_WEB_API_CLOSE);
        sys_state_set_huawei_screen_power_state(id, eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
        sys_state_set_huawei_screen_login(id, false);
        return;
    }
    const bool ok = send_api(id, eHUAWEI_SCREEN_WEB_API_SLEEP) == 0;
    sys_state_set_huawei_screen_power_state(id,
                                            ok ? eHUAWEI_SCREEN_STATE_TYPE_CLOSE : eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
}

void sys_set_huawei_screen_ctrl_cmd(int id, int cmd)
{
    if (!usable(id)) return;
    if (cmd == eHUAWEI_SCREEN_CMD_TYPE_OPEN) {
        screen_wake(id);
    } else if (cmd == eHUAWEI_SCREEN_CMD_TYPE_CLOSE) {
        screen_close(id);
    }
}

int screen_count()
{
    return huawei_screen_num(sys_cfg_get_huawei_screen_cfg());
}

// Screen scr, or every screen for 0.
template <typename F>
void for_screens(int scr, F f)
{
    // A given id is used as it is, without a look at screen_count, so it has to be bounded before;
    // msg_screen does that for messages.
    if (scr != 0) {
        f(scr);
        return;
    }
    const int n = screen_count();
    for (int id = 1; id <= n; id++) f(id);
}

void huawei_screen_login_pass()
{
    const huaWeiScreenCfgInfo_t cfg = sys_cfg_get_huawei_screen_cfg();
    // Visits both slots whatever screen_count says, because isCtrl is set per screen.
    for (int i = 0; i < 2; i++) {
        const int id = i + 1;
        if (cfg.otherCfg[i].isCtrl == 0) continue;
        // Offline outweighs the login flag: a failed command leaves the flag set although its
        // session data is already cleared, so the login must be done again.
        if (sys_state_get_huawei_screen_power_state(id) == eHUAWEI_SCREEN_STATE_TYPE_OFFLINE) {
            sys_state_set_huawei_screen_login(id, false);
        } else if (logged_in(id)) {
            continue;
        }
        const int ret = huawei_screen_http_request_login(i);
        if (ret == 0) {
            // The power state is not touched here; a screen that was offline stays so until the
            // sleep check gets an answer.
            sys_state_set_huawei_screen_login(id, true);
        } else {
            // The login returns -2 when its first request got no HTTP status. After -1 the power
            // state stays as it was.
            if (ret == -2) sys_state_set_huawei_screen_power_state(id, eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
            sys_state_set_huawei_screen_login(id, false);
        }
    }
}

void huawei_screen_check_sleep()
{
    for_screens(0, [](int id) {
        if (!logged_in(id)) return;
        tHuaWeiScreenDataInfo& d = gHuaWeiScreenData[id - 1];
        // The answer parser leaves this field alone when the answer lacks it, so an old "unsleep"
        // would otherwise count as fresh.
        memset(d.isSytemSleep, 0, sizeof d.isSytemSleep);
        if (send_api(id, eHUAWEI_SCREEN_WEB_API_CHECK_SLEEP) != 0) {
            sys_state_set_huawei_screen_power_state(id, eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
            return;
        }
        // Looks for the longer word, since "sleep" is also part of "unsleep". A text left empty
        // counts as asleep.
        const bool awake = strstr(d.isSytemSleep, "unsleep") != nullptr;
        sys_state_set_huawei_screen_power_state(
            id, awake ? eHUAWEI_SCREEN_STATE_TYPE_OPEN : eHUAWEI_SCREEN_STATE_TYPE_CLOSE);
    });
}

void huawei_screen_ctrl_switch_chnl(const tSvcHuaweiScreenChnlMsg& rec)
{
    if (rec.cmd != eHUAWEI_SCREEN_CMD_TYPE_SWITCH_CHNL) return;
    for_screens(rec.scrId, [&](int id) {
        if (!usable(id)) return;
        if (send_api(id, eHUAWEI_SCREEN_WEB_API_SWITCH_CHNL, static_cast<eHuaWeiScreenInputType>(rec.chnl)) != 0)
            sys_state_set_huawei_screen_power_state(id, eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
    });
}

void huawei_screen_ctrl_pass()
{
    for_screens(0, [](int id) {
        if (!usable(id)) return;
        // Screen 1 follows the first projector, screen 2 the HDBaseT one.
        const eCntCtrlPrjPwrStat prj = id == 1 ? sys_state_get_project_state() : sys_state_get_hdbt_project_state();
        const bool open = sys_state_get_huawei_screen_power_state(id) == eHUAWEI_SCREEN_STATE_TYPE_OPEN;
        // Closing and opening count like the finished states, so the screen moves along with the
        // projector and not after it. Other projector states change nothing.
        if ((prj == eCNT_CTRL_PRJ_PWR_STAT_OFF || prj == eCNT_CTRL_PRJ_PWR_STAT_CLOSING) && open) {
            screen_close(id);
        } else if ((prj == eCNT_CTRL_PRJ_PWR_STAT_WORKING || prj == eCNT_CTRL_PRJ_PWR_STAT_OPENING) && !open) {
            screen_wake(id);
        }
        // Reads the state again, as the branches above may have changed it. The input is queued as
        // a switch message, and so repeated on each pass while the screen is open.
        if (sys_state_get_huawei_screen_power_state(id) == eHUAWEI_SCREEN_STATE_TYPE_OPEN)
            proc_huawei_screen_ctrl_http_req(id - 1, up::cnt_get_prj_input_channel(id - 1, sys_state_get_cur_proj()));
    });
}

// A screen byte 0..2 at the start of the message, or -1.
int msg_screen(const tSvcMsg* msg, uint32_t need)
{
    // The length is tested first, because data[0] may be read only when the message has a byte.
    if (msg->length < need) {
        PrintErrorLine("screen message %u with %u bytes, short\n", msg->msgType, msg->length);
        return -1;
    }
    if (msg->data[0] > 2) {
        PrintErrorLine("screen message %u for screen %u, dropped\n", msg->msgType, msg->data[0]);
        return -1;
    }
    return msg->data[0];
}

void* HuaWeiScreenMgmtTask(void*)
{
    for (;;) {
        tOdMsg raw = nullptr;
        // A failed or empty receive is simply tried again; the loop has no exit.
        if (VosRxQueue(CntHuaWeiScreenCtrlQid.load(), 0, 0, &raw) != eOD_RET_SUCCESS || raw == nullptr) continue;
        auto* msg = static_cast<tSvcMsg*>(raw);
        HuaWeiScreenProcMsg(msg);
        // The task frees each message after its handler, so a handler must not keep pointers into
        // it.
        FreeSvcMsg(msg);
    }
    return nullptr;
}

}  // namespace

void HuaWeiScreenProcMsg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eHUAWEI_SCREEN_MSG_TYPE_CLOSE:
    case eHUAWEI_SCREEN_MSG_TYPE_OPEN: {
        const int scr = msg_screen(msg, 1);
        if (scr < 0) break;
        const int cmd =
            msg->msgType == eHUAWEI_SCREEN_MSG_TYPE_OPEN ? eHUAWEI_SCREEN_CMD_TYPE_OPEN : eHUAWEI_SCREEN_CMD_TYPE_CLOSE;
        for_screens(scr, [cmd](int id) { sys_set_huawei_screen_ctrl_cmd(id, cmd); });
        break;
    }
    case eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP:
        huawei_screen_check_sleep();
        break;
    case eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN:
        huawei_screen_login_pass();
        break;
    case eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT:
        huawei_screen_ctrl_pass();
        break;
    case eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL:
        if (msg_screen(msg, sizeof(tSvcHuaweiScreenChnlMsg)) >= 0)
            huawei_screen_ctrl_switch_chnl(SvcMsgRecord<tSvcHuaweiScreenChnlMsg>(msg));
        break;
    default:
        PrintErrorLine("screen message type %u unknown\n", msg->msgType);
        break;
    }
    // Dropped and unknown messages get here too, because the cases leave by break; a return in one
    // of them would skip this call.
    HuaWeiScreenMsgDone(msg->msgType);
}

void HuaWeiScreenResetState()
{
    memset(gHuaWeiScreenData, 0, sizeof gHuaWeiScreenData);
    sys_reset_huawei_screen_state();
}

int CtrlHuaWeiScreenModuleInit()
{
    HuaWeiScreenResetState();
    load_huawei_screen_cfg();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(400, 8, &qid) != eOD_RET_SUCCESS || qid == VOS_INVALID_QID) {
        PrintErrorLine("Start CntHuaWeiScreenCtrlQid fail! \r\n");
        return -1;
    }
    // Stored before the task is created, since the task takes its queue from this variable.
    CntHuaWeiScreenCtrlQid = qid;
    tVosTid tid = 0;
    if (VosNewTask(HuaWeiScreenMgmtTask, nullptr, eOD_PRIO_MEDIUM, 4096, &tid) != eOD_RET_SUCCESS || tid == 0)
        PrintErrorLine("Start HuaWeiScreenMgmtTask fail! \r\n");
    return 0;
}

void proc_huawei_screen_ctrl_http_req(int prjId, int cmd)
{
    if (prjId != 0 && prjId != 1) return;
    if (sys_cfg_get_huawei_screen_cfg().otherCfg[prjId].isCtrl == 0) return;
    // Index 0 becomes screen 1. This byte comes first in each message, where msg_screen reads it.
    const uint8_t scr = static_cast<uint8_t>(prjId + 1);
    uint8_t chnl = 0;
    switch (cmd) {
    case PRJ_CMD_OPEN:
        SendMsgToHuaWeiScreen(eHUAWEI_SCREEN_MSG_TYPE_OPEN, eMSG_SRC_TYPE_MGMT, &scr, 1);
        return;
    case PRJ_CMD_CLOSE:
        SendMsgToHuaWeiScreen(eHUAWEI_SCREEN_MSG_TYPE_CLOSE, eMSG_SRC_TYPE_MGMT, &scr, 1);
        return;
    case PRJ_CMD_CHNN1:
        chnl = eHUAWEI_SCREEN_INPUT_TYPE_OPS;
        break;
    case PRJ_CMD_CHNN2:
        chnl = eHUAWEI_SCREEN_INPUT_TYPE_ANDROID;
        break;
    // Both slots lead to the same input.
    case PRJ_CMD_CHNN3:
    case PRJ_CMD_CHNN4:
        chnl = eHUAWEI_SCREEN_INPUT_TYPE_HDMI1;
        break;
    default:
        return;
    }
    // For example, prjId 1 with PRJ_CMD_CHNN2 gives screen 2 and the Android input.
    const tSvcHuaweiScreenChnlMsg rec = {scr, eHUAWEI_SCREEN_CMD_TYPE_SWITCH_CHNL, chnl};
    SendMsgToHuaWeiScreen(eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL, eMSG_SRC_TYPE_MGMT, &rec, sizeof rec);
}
