// The calls that go up: each lower layer (store, devices, LAN services, server
// link, player) reaches the modules above it through its one hook table, set
// here.
#include "app/main/module_hooks.h"

#include <signal.h>
#include <unistd.h>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/class_over.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/panel_tx_xconn.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/lan/lan_hooks.h"
#include "app/cnt_ctrl_app/lan/p2p_channel.h"
#include "app/cnt_ctrl_app/lan/srv_announce.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/mqtt_cmd.h"
#include "app/cnt_ctrl_app/server/mqtt_pub.h"
#include "app/cnt_ctrl_app/server/pub_notify.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/server/server_hooks.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "app/multi_media_app/media_hooks.h"

namespace {
// Fills one table of functions per lower layer and hands each table to that layer's setter, so a
// lower layer can call upwards without including the headers of the modules above it. Most entries
// point straight at the target function. The small helpers here cover the cases where the hook and
// the target differ: a message type to fill in, a signal to send, or two calls behind one hook.
// RegisterModuleHooks runs in main before any module is initialised, so the hooks are in place
// before a start-up step or a task can need them.
int post_camera_face(const char* face, uint32_t length)
{
    return SendMsgToFaceAiMgmt(eFACE_AI_MSG_TYPE_FACE_DATA_RCV, face, length);
}

// A failed playback loop ends the process at once.
void player_kill_process()
{
    // SIGKILL cannot be caught or ignored, so every thread stops without exit handlers,
    // destructors or a flush of buffered output. A file write cut short this way may leave a
    // temporary file, which the store removes at the next start.
    kill(getpid(), SIGKILL);
}

// The panel takes its part of changed main settings.
void panel_take_sys_cfg()
{
    // Both commands go out on each call. The hook carries no argument that says which setting
    // changed, so nothing can be skipped here.
    CntCtrlSetPanelCfg();
    CntCtrlSendPanelAdvCfgToToPanel();
}
}  // namespace

void RegisterModuleHooks()
{
    // The empty braces zero the whole table first, as they do for the tables below. A hook added
    // to the struct but not assigned here therefore starts out empty instead of holding a random
    // address.
    StoreHooks store = {};
    store.sysCfgChanged = panel_take_sys_cfg;
    store.setThirdRfDevCfgEnable = set_third_rf_dev_cfg_enable;
    store.setRs485SerialCfgEnable = set_rs485_Serial_cfg_enable;
    store.setRs485SerialPortCfg = set_rs485_serial_port_cfg;
    store.PubDeviceStateUpdateToServer = PubDeviceStateUpdateToServer;
    store.cnt_get_prj_input_channel = cnt_get_prj_input_channel;
    store.SendMsgToHuaWeiScreen = SendMsgToHuaWeiScreen;
    // Handed over only after the last assignment, so the store is never given a half-filled table;
    // new hooks must be assigned above this call.
    store_set_hooks(store);

    DeviceHooks dev = {};
    dev.SendIpTalkDataToPeer = SendIpTalkDataToPeer;
    dev.SendP2PData = SendP2PData;
    dev.UpdateP2PStatus = UpdateP2PStatus;
    dev.PubDevNotifyReportToLocalServer = PubDevNotifyReportToLocalServer;
    dev.CntCtrlSendChargeStubAlarmNotifyToLocalServer = CntCtrlSendChargeStubAlarmNotifyToLocalServer;
    dev.CntCtrlSendClassOverTipsTimeNotifyToLocalServer = CntCtrlSendClassOverTipsTimeNotifyToLocalServer;
    // The devices layer passes just the face data and its length; the wrapper adds the message
    // type, which keeps the face-AI message codes out of that layer.
    dev.PostCameraFaceToFaceAi = post_camera_face;
    dev.proc_ext_linkage_pc_status = proc_ext_linkage_pc_status;
    device_set_hooks(dev);

    LanHooks lan = {};
    lan.SendMqttStartCmdToMqttModule = SendMqttStartCmdToMqttModule;
    lan.PubDevOnlineSt = PubDevOnlineSt;
    lan.PubDeviceAllStateToServer = PubDeviceAllStateToServer;
    lan.PubDevIcAuthReq = PubDevIcAuthReq;
    lan.PubDevIpTalkReqToServer = PubDevIpTalkReqToServer;
    lan.CntCtrlSendCntLocalInfoCmd = CntCtrlSendCntLocalInfoCmd;
    lan.PubDeviceCfgToServer = PubDeviceCfgToServer;
    lan.XconnSendData = XconnSendData;
    lan.ReqDevSetupXconn = ReqDevSetupXconn;
    lan.PanelRfIsOnline = PanelRfIsOnline;
    lan.CntCtrlSendIpTalkCmdToPanel = CntCtrlSendIpTalkCmdToPanel;
    // The target is a variable, not a function, so a small lambda does the assignment. The upgrade
    // task belongs to the LAN services while the panel link posts to it, and this hook carries the
    // queue id across.
    lan.SetPanelUpgradeQid = [](tVosQid qid) { PanelUpgradeQid = qid; };
    lan.CntCtrlSendIpTalkDataToPanel = CntCtrlSendIpTalkDataToPanel;
    lan.CntCtrlSendVlanCfgToPanel = CntCtrlSendVlanCfgToPanel;
    lan.CntCtrlSendVlanResetfoToPanel = CntCtrlSendVlanResetfoToPanel;
    lan.CntCtrlSendAlarmActToPanel = CntCtrlSendAlarmActToPanel;
    lan.class_over_alarm_loop_timer_init = class_over_alarm_loop_timer_init;
    lan_set_hooks(lan);

    ServerHooks server = {};
    server.procServerUpgradeApp = procServerUpgradeApp;
    server.class_over_server_alarm_expire_timer_clear = class_over_server_alarm_expire_timer_clear;
    server_set_hooks(server);

    MediaHooks media = {};
    media.CntCtrlSendBrdSessionCmd = CntCtrlSendBrdSessionCmd;
    media.CntCtrlSendBrdContentCmd = CntCtrlSendBrdContentCmd;
    media.ResetAudSwitchTimeCnt = ResetAudSwitchTimeCnt;
    // Goes through the wrapper because kill needs a process id and a signal, which the player does
    // not supply.
    media.killProcess = player_kill_process;
    media_set_hooks(media);
}
