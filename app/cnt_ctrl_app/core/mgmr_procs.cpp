#include "app/cnt_ctrl_app/core/mgmr_procs.h"

#include "app/cnt_ctrl_app/core/recorder_ctrl.h"
#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/lan/srv_reports.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"
#include "app/cnt_ctrl_app/server/huawei_screen_queue.h"
#include "app/cnt_ctrl_app/server/publishers.h"

tMgmrProcs mgmr_real_procs()
{
    tMgmrProcs p{};
    p.CntCtrlSendCmdToPrj = CntCtrlSendCmdToPrj;
    p.CntCtrlSetLed = CntCtrlSetLed;
    p.SendMsgToHuaWeiScreen = SendMsgToHuaWeiScreen;
    p.SendMsgToFaceAiMgmt = SendMsgToFaceAiMgmt;
    p.SendPowerOffCmd = SendPowerOffCmd;
    p.SendInfoTolinkagePc = SendInfoTolinkagePc;
    p.proc_rf_dev_linkage = proc_rf_dev_linkage;
    p.ProcCntRecActReq = ProcCntRecActReq;
    p.PubDeviceAllStateToServer = PubDeviceAllStateToServer;
    p.PubDeviceStateUpdateToServer = PubDeviceStateUpdateToServer;
    p.SendIcIdAuthReq = SendIcIdAuthReq;
    p.CntCtrlSendIcAuthResultToPanel = CntCtrlSendIcAuthResultToPanel;
    return p;
}
