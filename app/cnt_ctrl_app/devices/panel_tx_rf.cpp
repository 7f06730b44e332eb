// RF devices to the panel: control maps (0x20, 0x30), names (0x27, 0x47,
// 0x49, 0x4A) and time calibration (0x32).
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"

#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t kRfNameMax = 16;
constexpr uint32_t kModeNameMax = 32;

void send_rf_map(uint8_t cmd, const uint8_t* map)
{
    uint8_t payload[36] = {35, cmd, 0, 32};
    memcpy(payload + 4, map, 32);
    panel_tx_send(payload, sizeof payload);
}

void send_indexed_name(uint8_t cmd, uint8_t idx, uint32_t nameLen, const char* nameP)
{
    if (!panel_tx_lcd()) return;
    const uint32_t len = nameP == nullptr ? 0 : (nameLen < kModeNameMax ? nameLen : kModeNameMax);
    uint8_t payload[3 + kModeNameMax + 1] = {static_cast<uint8_t>(len + 3), cmd, idx, static_cast<uint8_t>(len)};
    if (len != 0) memcpy(payload + 4, nameP, len);
    panel_tx_send(payload, len + 4);
}

// Converts a UTF-8 name of at most 32 bytes into a zero-filled GB2312 field.
void name_to_gb(const char* utf8, char out[kModeNameMax])
{
    memset(out, 0, kModeNameMax);
    char tmp[kModeNameMax + 1] = {};
    memcpy(tmp, utf8, kModeNameMax);
    utf2gb(tmp, strlen(tmp), out, kModeNameMax);
}

}  // namespace

void CntCtrlSendSpecialRfDevCtrl(const uint8_t* rf_dev_ctrl)
{
    if (rf_dev_ctrl == nullptr || !panel_tx_new_protocol()) return;
    send_rf_map(0x20, rf_dev_ctrl);
}

void CntCtrlSendPanelRfDevCtrl()
{
    if (!panel_tx_new_protocol()) return;
    uint8_t map[CNT_RF_DEV_MAX];
    {
        auto g = sys_state_get_rf_dev_cur_local_act();
        memcpy(map, *g, sizeof map);
    }
    send_rf_map(0x20, map);
}

void CntCtrlBuildOrigRfDevCtrl(uint8_t map[32])
{
    {
        auto g = sys_state_get_rf_dev_ctrl();
        memcpy(map, *g, CNT_RF_DEV_MAX);
    }
    const uint32_t online = sys_state_get_rf_dev_online_status();
    const bool serverOnline = IsDevOnLine() == eOS_TRUE;
    for (unsigned i = 2; i < CNT_RF_DEV_MAX; ++i) {
        if ((online & (1u << i)) == 0) {
            map[i] = 0;
        } else if (!serverOnline) {
            map[i] = 0xC0;
        }
    }
}

void CntCtrlSendOrigRfDevCtrl()
{
    if (!panel_tx_new_protocol() || !panel_tx_lcd()) return;
    uint8_t map[CNT_RF_DEV_MAX];
    CntCtrlBuildOrigRfDevCtrl(map);
    send_rf_map(0x30, map);
}

void CntCtrlSendRfDevNameCmd(uint8_t devId, uint32_t nameLen, const char* nameP, uint32_t devType)
{
    if (!panel_tx_lcd()) return;
    const uint32_t len = nameP == nullptr ? 0 : (nameLen < kRfNameMax ? nameLen : kRfNameMax);
    uint8_t payload[4 + kRfNameMax + 1] = {static_cast<uint8_t>(len + 4), 0x27, devId,
                                           static_cast<uint8_t>(devType & 0xFF), static_cast<uint8_t>(len)};
    if (len != 0) memcpy(payload + 5, nameP, len);
    panel_tx_send(payload, len + 5);
}

void CntCtrlSendRfDevNameMapConfig()
{
    if (!panel_tx_lcd()) return;
    for (uint8_t i = 2; i < CNT_RF_DEV_MAX; ++i) {
        tRfDevName name;
        {
            auto g = sys_state_get_rf_dev_name(i);
            name = *g;
        }
        CntCtrlSendRfDevNameCmd(i, name.nameLen, name.name, name.devType);
    }
}

void CntCtrlSendAirModeNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP)
{
    send_indexed_name(0x47, idx, nameLen, nameP);
}

void CntCtrlSendBrightnessNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP)
{
    send_indexed_name(0x49, idx, nameLen, nameP);
}

void CntCtrlSendChannelNameCmd(uint8_t idx, uint32_t nameLen, const char* nameP)
{
    send_indexed_name(0x4A, idx, nameLen, nameP);
}

void CntCtrlSendAirModeNameMapConfig()
{
    if (!panel_tx_lcd()) return;
    char air[4][kModeNameMax], bright[4][kModeNameMax], chan[4][kModeNameMax];
    {
        auto g = sys_cfg_get_air_model_name_cfg();
        const char* src[4] = {g->airModelName1, g->airModelName2, g->airModelName3, g->airModelName4};
        for (int i = 0; i < 4; ++i) memcpy(air[i], src[i], kModeNameMax);
    }
    {
        auto g = GetRfCfgBrightnessName();
        const char* src[4] = {g->brightnessName1, g->brightnessName2, g->brightnessName3, g->brightnessName4};
        for (int i = 0; i < 4; ++i) memcpy(bright[i], src[i], kModeNameMax);
    }
    {
        auto g = GetRfCfgChannelName();
        const char* src[4] = {g->channelName1, g->channelName2, g->channelName3, g->channelName4};
        for (int i = 0; i < 4; ++i) memcpy(chan[i], src[i], kModeNameMax);
    }
    char gb[kModeNameMax];
    for (uint8_t i = 0; i < 4; ++i) {
        name_to_gb(air[i], gb);
        CntCtrlSendAirModeNameCmd(static_cast<uint8_t>(i + 1), kModeNameMax, gb);
    }
    for (uint8_t i = 0; i < 4; ++i) {
        name_to_gb(bright[i], gb);
        CntCtrlSendBrightnessNameCmd(static_cast<uint8_t>(i + 1), kModeNameMax, gb);
    }
    for (uint8_t i = 0; i < 4; ++i) {
        name_to_gb(chan[i], gb);
        CntCtrlSendChannelNameCmd(static_cast<uint8_t>(i + 1), kModeNameMax, gb);
    }
}

void CntCtrlSendTimeCalToPanel(const uint8_t* rf_dev_time_cal, uint32_t len)
{
    if (!panel_tx_new_protocol() || len > PANEL_RF_TIME_CAL_MAX) return;
    if (rf_dev_time_cal == nullptr && len != 0) return;
    uint8_t payload[PANEL_RF_TIME_CAL_MAX + 2] = {static_cast<uint8_t>(len + 1), 0x32};
    if (len != 0) memcpy(payload + 2, rf_dev_time_cal, len);
    panel_tx_send(payload, len + 2);
}
