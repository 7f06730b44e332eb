// Dispatch of identity, card, lock and PC messages.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/ic_auth.h"
#include "app/cnt_ctrl_app/core/lock_act.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Routes messages about the room PC, its door lock, card and face authentication, and the QR code.
// A face request may take over the shared card record and is then sent out for authentication; the
// answer comes back as a separate message and is routed by its authentication type. Payloads
// copied into fixed buffers here are cut to fit, whereas an oversized QR code is refused.
constexpr uint32_t PC_DOOR_LOCK_OPEN_S = 5;
constexpr uint32_t QRCODE_WARN_LEN = 128;
constexpr size_t FACE_REQ_BUF_LEN = 100;
constexpr uint8_t AUTH_REQ_ID_LEN = 31;

bool is_on(eOsBool v)
{
    return v != eOS_FALSE;
}

bool on_pc_key()
{
    // True is returned in both cases; the video switch runs only with the room on and an external
    // PC linked.
    if (!is_on(sys_state_get_sys_power()) || sys_cfg_is_ext_pc_linked() == 0) return true;
    proj_ctrl_video_switch();
    return true;
}

bool on_pc_door_open()
{
    CntMgmr& m = cnt_mgmr();
    // A door already marked as unlocked is left alone, so repeated open messages do not restart
    // the countdown.
    if (!is_on(AllinPcIsOpen()) || sys_state_get_pc_door_lock_state() != 0) return false;
    sys_state_set_pc_door_lock_state(eOS_TRUE);
    all_in_one_pc_door_lock_set(1);
    m.procs.CntCtrlSetLed(LED_ALL_IN_ONE_PC_DOOR_LOCK, 1);
    // Starts the countdown for the open door lock at 5.
    m.allInOnPcDoorLockOpenCount = PC_DOOR_LOCK_OPEN_S;
    return false;
}

bool on_pc_door_close()
{
    sys_state_set_pc_door_lock_state(eOS_FALSE);
    all_in_one_pc_door_lock_set(0);
    cnt_mgmr().procs.CntCtrlSetLed(LED_ALL_IN_ONE_PC_DOOR_LOCK, 0);
    return false;
}

bool on_pc_key_press(bool press)
{
    if (press) {
        // A press counts only if the room or the PC is on. A release has no such condition, so the
        // power line is let go even if both went off while the key was held.
        if (!is_on(sys_state_get_sys_power()) && !is_on(AllinPcIsOpen())) return false;
        sys_state_set_pc_link_try_open_pwr_flag(0);
    }
    const char* what = press ? "press" : "release";
    printf("PC action by panel key %s!!!!!!\n", what);
    WriteFlaggedEventLine("[PC Ctrl Events]: PC action by panel key %s!!!!!!", what);
    printCurTime();
    gpio_set_all_in_pc_pwr(press ? 1 : 0);
    return false;
}

bool on_lock_level(bool high)
{
    sys_state_set_ext_lock_state(high ? eOS_TRUE : eOS_FALSE);
    PubGpioStatToServer();
    return false;
}

bool on_auth_result(const tSvcMsg* msg)
{
    // 33 bytes at least (the table's minimum), 65 with the second id.
    tSvcIcAuthResultMsg rec{};
    // The copy is bounded by both sizes, and the record starts zeroed, so a 33-byte message leaves
    // the second id as zeros.
    memcpy(&rec, msg->data, std::min<size_t>(msg->length, sizeof rec));
    printf("Enter proc_srv_id_auth_result, authType:%d\n", rec.authType);
    if (rec.authType == eUSER_AUTH_TYPE_IC_CARD) {
        // The handlers get the original payload and length, so they can still tell the short form
        // from the long one. The local copy only selects the route.
        return is_on(proc_srv_ic_id_auth_result(msg->data, msg->length));
    }
    if (rec.authType == eUSER_AUTH_TYPE_FACE_USER) {
        return is_on(proc_srv_user_id_auth_result(msg->data, msg->length));
    }
    return false;
}

bool on_qrcode(const tSvcMsg* msg)
{
    // Refused before anything is cleared, so the previous QR code stays in place.
    if (msg->length > MGMR_QRCODE_LEN) {
        PrintErrorLine("the qrcode url from server is %u bytes, more than %zu: refused\n", msg->length,
                       MGMR_QRCODE_LEN);
        return false;
    }
    // Only a warning: from 129 bytes up to the limit, the code is still stored.
    if (msg->length > QRCODE_WARN_LEN) {
        PrintErrorLine("the length of the qrcode urlfrom server is more than 128!!!\n");
    }
    sys_state_clear_qrcode();
    // An empty payload stops at the clear above. The panel is still updated, and the pending
    // request flag is still reset.
    if (msg->length != 0) sys_state_set_qrcode(reinterpret_cast<const char*>(msg->data), msg->length);
    cnt_mgmr().timers.ReqQrcodeFlag = 0;
    CntCtrlSendQrcodeToToPanel();
    return true;
}

bool on_face_user_req(const tSvcMsg* msg)
{
    printf("mgmt rcv face ai user auth request\n");
    icReadCtrlInfo& r = cnt_mgmr().gIcCardCtrlInfo;
    const bool holdsCard = r.icId[0] != '\0';
    // A held card gives way to a face request only after its authentication has failed. Without a
    // card, the face user takes the record unless an authentication has already succeeded.
    const bool replace = holdsCard ? r.authSt == eAUTH_STATUS_FAILED : r.authSt != eAUTH_STATUS_SUCC;
    // Leaves one byte of userId for the terminating zero, which the memset below provides.
    const size_t idLen = msg->length < sizeof r.userId - 1 ? msg->length : sizeof r.userId - 1;
    if (replace) {
        r.curAuthType = eUSER_AUTH_TYPE_FACE_USER;
        r.authSt = eAUTH_STATUS_REQ;
        memset(r.userId, 0, sizeof r.userId);
        memcpy(r.userId, msg->data, strnlen(reinterpret_cast<const char*>(msg->data), idLen));
        ic_auth_info_publish();
    }
    // The request is sent even when the record was not replaced, so it uses its own zeroed buffer
    // instead of userId.
    char buf[FACE_REQ_BUF_LEN] = {};
    const size_t n = msg->length < FACE_REQ_BUF_LEN - 1 ? msg->length : FACE_REQ_BUF_LEN - 1;
    memcpy(buf, msg->data, n);
    WriteFlaggedEventLine("[Authentication Request Events] in %s: face user data: %s", "proc_face_ai_user_id_req", buf);
    // The length is always 31. A 10-byte id therefore goes out followed by 21 zero bytes, and a
    // longer id is cut.
    cnt_mgmr().procs.SendIcIdAuthReq(reinterpret_cast<const uint8_t*>(buf), AUTH_REQ_ID_LEN, eUSER_AUTH_TYPE_FACE_USER);
    return false;
}

bool on_qrcode_scan(const tSvcMsg* msg)
{
    WriteFlaggedEventLine("[Authentication Request Events] in %s", "proc_camera_qrcode_scanning_auth_req");
    // The length parameter is one byte wide. Clamping turns 300 into 255, where a plain cast would
    // give 44.
    const uint8_t len = msg->length > 0xFF ? 0xFF : static_cast<uint8_t>(msg->length);
    cnt_mgmr().procs.SendIcIdAuthReq(msg->data, len, eUSER_AUTH_TYPE_CAMERA_QRCODE);
    return false;
}

}  // namespace

bool mgmr_on_identity_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO:
        return on_pc_key();
    case eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_OPEN:
        return on_pc_door_open();
    case eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_CLOSE:
        return on_pc_door_close();
    case eSVC_MSG_TYPE_ALL_IN_PC_KEY_PRESS:
        return on_pc_key_press(true);
    case eSVC_MSG_TYPE_ALL_IN_PC_KEY_RELEASE:
        return on_pc_key_press(false);
    case eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH:
        return on_lock_level(true);
    case eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW:
        return on_lock_level(false);
    case eSVC_MSG_TYPE_IC_READER_DATA:
        return is_on(proc_ic_reader_idinfo(msg->data, msg->length));
    case eSVC_MSG_TYPE_IC_AUTH_RESULT:
        return on_auth_result(msg);
    case eSVC_MSG_TYPE_IC_DATA_FROM_SERVER:
        proc_ic_data_from_server(msg->data, msg->length);
        return false;
    case eSVC_MSG_TYPE_LINK_PC_ONLINE:
        proc_ext_linkage_pc_status(1);
        return true;
    case eSVC_MSG_TYPE_LINK_PC_OFFLINE:
        proc_ext_linkage_pc_status(0);
        return true;
    case eSVC_MSG_TYPE_PC_PWR_CTRL:
        proc_local_pc_pwr_action(SvcMsgRecord<tSvcByteMsg>(msg).value);
        return false;
    case eSVC_MSG_TYPE_ELE_LOCK:
        proc_ctrl_ele_lock_act();
        return false;
    case eSVC_MSG_TYPE_SET_QRCODE:
        return on_qrcode(msg);
    case eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ:
        return on_face_user_req(msg);
    case eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT:
        proc_face_ai_st_report(msg->data, msg->length);
        return false;
    case eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ:
        return on_qrcode_scan(msg);
    case eSVC_MSG_TYPE_SRV_IC_DATA_CFG:
        PubIcDataSyncCfgToServer();
        return false;
    default:
        return false;
    }
}
