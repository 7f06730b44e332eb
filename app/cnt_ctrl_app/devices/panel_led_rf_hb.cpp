// RF heartbeat: a channel without a status report for 120 s goes offline.
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/state_86box.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"

// Counted up here once a second; reset by the panel receive task.
std::atomic<uint8_t> Rf_Dev_Timeout_Num[RF_DEV_TIMEOUT_NUM_MAX] = {};

namespace {

constexpr uint8_t kRfSilenceLimit = 120;

unsigned rf_channel_count()
{
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX && sys_state_get_rf_dev_name(15)->devType != RF_DEV_TYPE_MAX) {
        return 31;
    }
    return CNT_RF_DEV_MAX;
}

// The channel's control byte from the server.
uint8_t rf_ctrl_byte(uint8_t ch)
{
    auto g = sys_state_get_rf_dev_ctrl();
    return (*g)[ch];
}

}  // namespace

void RfDevHbTimerProc()
{
    const unsigned count = rf_channel_count();
    bool changed = false;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t ch = static_cast<uint8_t>(i);
        if (Rf_Dev_Timeout_Num[i].fetch_add(1) + 1 < kRfSilenceLimit) continue;
        sys_state_set_86box_rep_info(ch, tRfDev86BoxRepInfo{eOS_FALSE, 0, 0});
        sys_state_set_rf_dev_online_status(ch, 0);
        if (ch >= 2 && sys_state_get_special_rf_dev_status(ch) != 0) {
            sys_state_set_rf_dev_status(ch, 0);
            changed = true;
        }
        if (IsDevOnLine() != eOS_TRUE || RfDevCmdSuportLocalAct(rf_ctrl_byte(ch)) == eOS_TRUE) {
            const uint8_t led = GetLocalAcLedTypeFromRfId(ch);
            if (led != PANEL_LED_INVALID) CntCtrlSetLed(led, 0);
        }
        Rf_Dev_Timeout_Num[i].store(0);
    }
    if (changed) {
        CntCtrlSendOrigRfDevCtrl();
        CntCtrlSendPanelRfDevCtrl();
        up::PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_RF_DEV_ST);
    }
}
