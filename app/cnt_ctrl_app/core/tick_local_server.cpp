// One-second work for the local link: after the open-API service connects,
// the next tick sends it a snapshot of state and configuration.
#include <cstdio>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {
// Configuration parts of the "Config" report.
constexpr int DEV_CFG_ALL = 0;
constexpr int DEV_CFG_AIR_MODE_NAMES = 17;
}  // namespace

void tick_local_server_step()
{
    if (gLocalServerConnetcCntStateSendFlag.exchange(0) == 0) return;
    TICK_CALL(PubOpenApiAccountInfoToLocalServer);
    TICK_CALL(PubDeviceAllStateToServer);
    TICK_CALL(PubDeviceBaseInfoToServer);
    tick_note_arg("PubDeviceCfgToServer", DEV_CFG_ALL);
    PubDeviceCfgToServer(DEV_CFG_ALL);
    TICK_CALL(PubDevQrcodeReqToServer);
    TICK_CALL(PubDevOnlineToLocalServer);
    TICK_CALL(PubDevStartTypeToLocalServer);
    TICK_CALL(PubDevNetCfgToLocalServer);
    TICK_CALL(PubRfCfgToServer);
    TICK_CALL(PubPowerInterfaceCfgToServer);
    TICK_CALL(PubPicUpgradeToLocalServer);
    TICK_CALL(PubEleClockCfgToServer);
    TICK_CALL(Pub5gMicEqCfgToServer);
    TICK_CALL(PubThirdAudCfgToServer);
    TICK_CALL(PubThirdRfDevCfgToServer);
    tick_note_arg("PubDeviceCfgToServer", DEV_CFG_AIR_MODE_NAMES);
    PubDeviceCfgToServer(DEV_CFG_AIR_MODE_NAMES);
    TICK_CALL(PubChannNameCfgToServer);
    if (sys_state_get_class_over_alarm_flag() != 0 && sys_state_get_sys_power() == eOS_TRUE) {
        uint8_t tipsTime = GetClassOverTipsTime();
        tick_note_arg("CntCtrlSendClassOverTipsTimeNotifyToLocalServer", tipsTime);
        CntCtrlSendClassOverTipsTimeNotifyToLocalServer(tipsTime);
    }
    printf("gLocalServerConnetcCntStateSendFlag.\n");
}
