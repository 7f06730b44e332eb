/*
 * Moves the room's intercom between its call states: each accepted request stores the new state,
 * tells the panel and, for call and hang-up requests, also sends a keep-alive.
 */
#include "app/cnt_ctrl_app/core/ip_call_ctrl.h"

#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

namespace {

void set_state(cntIpTalkStatus st)
{
    sys_state_set_cnt_ip_talk_st(st);
    CntCtrlSendIpTalkCmdToPanel(static_cast<uint8_t>(st));
}

}  // namespace

void proc_ip_call_action(uint16_t msgSrcType, uint8_t ipTalkSt)
{
    // Read before any change, since the cases below compare with the state the request found.
    const cntIpTalkStatus cur = sys_state_get_cnt_ip_talk_st();
    switch (ipTalkSt) {
    case eCNT_IP_TALK_ST_IDLE:
        set_state(eCNT_IP_TALK_ST_IDLE);
        break;
    case eCNT_IP_TALK_ST_CALL_ON_REQ:
        // A call needs the server, so an offline request is dropped with no change of state.
        if (IsDevOnLine() != eOS_TRUE) return;
        ResetRingFile();
        set_state(eCNT_IP_TALK_ST_CALL_ON_REQ);
        SendKeeAlive();
        break;
    case eCNT_IP_TALK_ST_WORKING:
        // A hang-up in progress wins over an answer that arrives late.
        if (cur == eCNT_IP_TALK_ST_CALL_OFF_REQ) return;
        ResetRingFile();
        set_state(eCNT_IP_TALK_ST_WORKING);
        break;
    case eCNT_IP_TALK_ST_CALL_OFF_REQ:
        ResetRingFile();
        // A key press ends the call at once; other sources first enter the request state, and a
        // repeated request does not send it to the panel again.
        if (msgSrcType == eMSG_SRC_TYPE_KEY) {
            set_state(eCNT_IP_TALK_ST_IDLE);
        } else if (cur != eCNT_IP_TALK_ST_CALL_OFF_REQ) {
            set_state(eCNT_IP_TALK_ST_CALL_OFF_REQ);
        }
        SendKeeAlive();
        if (IsDevOnLine() == eOS_TRUE) PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_IP_CALL_ST);
        break;
    case eCNT_IP_TALK_ST_LISTENER:
        if (cur == eCNT_IP_TALK_ST_LISTENER) return;
        ResetRingFile();
        set_state(eCNT_IP_TALK_ST_LISTENER);
        break;
    default:
        break;
    }
}
