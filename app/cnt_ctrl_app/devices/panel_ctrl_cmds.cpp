// Audio levels (0x29), microphone DSP (0x31), environment readings (0x43),
// alarm action (0x44), class-over countdown (0x48), card results (0x41).
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/module_bus_table.h"
#include "app/cnt_ctrl_app/store/state_86box.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_record.h"

namespace {

constexpr int kUsbComEnvSensors = 4;

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint8_t dsp_mode(const dsp_aud_cfg& cfg)
{
    const eCntArchType board = GetCntArchType();
    const bool wide = board != CNT_ARCH_TYPE_OLD_VTX && board != CNT_ARCH_TYPE_NEW_V25_VTX;
    const bool micOnline = sys_state_get_wireless_mic_online_st() == eOS_TRUE;
    const bool shield = sys_cfg_get_wireless_mic_shield_wired_mic_flag() != 0;
    if (cfg.dspEn == 0) return (micOnline && wide && shield) ? 8 : 0;
    if (!micOnline) return 6;
    if (sys_cfg_get_wireless_mic_dis_dsp_flag() != 1) return wide ? (shield ? 9 : 0) : 1;
    return (wide && shield) ? 8 : 0;
}

}  // namespace

void CntCtrlSendAudInfoToPanel(uint8_t audType, uint8_t audVal)
{
    if (!panel_tx_lcd()) return;
    const uint8_t payload[4] = {3, 0x29, audType, audVal};
    panel_tx_send(payload, sizeof payload);
}

void CntCtrlBuildDspCfg(uint8_t data[28])
{
    memset(data, 0, 28);
    dsp_aud_cfg cfg{};
    {
        auto g = sys_cfg_get_cnt_dsp_cfg();
        if (g.get() != nullptr) cfg = *g;
    }
    const uint8_t mode = dsp_mode(cfg);
    data[0] = mode;
    data[1] = cfg.afcBypass;
    data[2] = cfg.afcAnsBypass;
    data[3] = mode == 6 ? 1 : cfg.afcAnsLevel;
    data[4] = cfg.ancAnsBypass;
    data[5] = mode == 6 ? 1 : cfg.ancAnsLevel;
    uint8_t dyn = cfg.ancAnsDynamic;
    if ((dyn & 0x1C) == 0) dyn |= 0x04;
    if ((dyn & 0xE0) == 0) dyn |= 0x20;
    data[6] = dyn;
}

void CntCtrlSendDspCfgToPanel()
{
    if (!panel_tx_new_protocol()) return;
    uint8_t payload[30] = {29, 0x31};
    CntCtrlBuildDspCfg(payload + 2);
    panel_tx_send(payload, sizeof payload);
}

void CntCtrlBuildEvnPara(uint8_t data[32])
{
    memset(data, 0, 32);
    uint16_t temp = 0;
    uint16_t hum = 0;
    uint32_t illu = 0;
    uint32_t more[6] = {};  // PM2.5, CO2, noise, TVOC, CH2O, PM10
    if (sys_cfg_get_usb_com_ctrl_intf_type() == kUsbComEnvSensors) {
        const tThirdPartyEnvParaDevRepInfo rep = sys_state_get_third_party_env_para_rep_info();
        const uint32_t valid = rep.infoValidF;
        if ((valid & (eMODULE_BUS_SENSOR_TYPE_TEMPERARURE | eMODULE_BUS_SENSOR_TYPE_HUMIDTIY)) != 0) {
            temp = static_cast<uint16_t>(rep.temperatureValue);
            hum = static_cast<uint16_t>(rep.humidityValue);
        } else if (GetCentDevTemperatureAndHumidity(&temp, &hum, &illu) != 0) {
            temp = hum = 0;
            illu = 0;
        }
        if (valid & eMODULE_BUS_SENSOR_TYPE_ILLU) illu = rep.illuValue;
        const uint32_t bits[6] = {eMODULE_BUS_SENSOR_TYPE_PM25,  eMODULE_BUS_SENSOR_TYPE_CO2,
                                  eMODULE_BUS_SENSOR_TYPE_NOISE, eMODULE_BUS_SENSOR_TYPE_TVOC,
                                  eMODULE_BUS_SENSOR_TYPE_CH2O,  eMODULE_BUS_SENSOR_TYPE_PM10};
        const uint32_t vals[6] = {rep.pm25Value, rep.co2Value,  rep.noiseValue,
                                  rep.tvocValue, rep.ch2oValue, rep.pm10Value};
        for (int i = 0; i < 6; ++i) more[i] = (valid & bits[i]) ? vals[i] : 0;
    } else if (GetCentDevTemperatureAndHumidity(&temp, &hum, &illu) == 0) {
        if ((temp & 0x3FFF) > 500 || (hum & 0x3FFF) > 1000) temp = hum = 0;
    } else {
        temp = hum = 0;
        illu = 0;
    }
    put16(data, temp);
    put16(data + 2, hum);
    put32(data + 4, illu);
    for (int i = 0; i < 6; ++i) put32(data + 8 + 4 * i, more[i]);
}

void CntCtrlSendEvnParaToPanel()
{
    if (!panel_tx_lcd()) return;
    uint8_t payload[34] = {33, 0x43};
    CntCtrlBuildEvnPara(payload + 2);
    panel_tx_send(payload, sizeof payload);
}

void CntCtrlSendAlarmActToPanel()
{
    if (!panel_tx_lcd_or_vx70()) return;
    const uint8_t micAct = sys_state_get_mic_alarm_act_flag();
    const uint8_t act = (micAct != 0 || sys_state_get_class_over_alarm_act_flag() != 0) ? 1 : 0;
    const uint8_t payload[3] = {2, 0x44, act};
    panel_tx_send(payload, sizeof payload);
    up::CntCtrlSendChargeStubAlarmNotifyToLocalServer(micAct);
    printf("send alarm act to panel, act:%d\n", act);
}

void CntCtrlSendClassOverTipsTimeToPanel(uint8_t time)
{
    if (!panel_tx_lcd_or_vx70()) return;
    const uint8_t payload[3] = {2, 0x48, time};
    panel_tx_send(payload, sizeof payload);
    up::CntCtrlSendClassOverTipsTimeNotifyToLocalServer(time);
    printf("send class over tips time to panel, time:%d\n", time);
}

void CntCtrlSendIcAuthResultToPanel(uint8_t type, uint8_t result, uint32_t dataLen, const uint8_t* dataP)
{
    if (!panel_tx_lcd_or_vx70()) return;
    if (dataLen >= PANEL_IC_CARD_LEN_LIMIT || (dataP == nullptr && dataLen != 0)) return;
    uint8_t payload[5 + PANEL_IC_CARD_LEN_LIMIT] = {static_cast<uint8_t>(dataLen + 4), 0x41, type, result,
                                                    static_cast<uint8_t>(dataLen)};
    if (dataLen != 0) memcpy(payload + 5, dataP, dataLen);
    panel_tx_send(payload, dataLen + 5);

    char card[PANEL_IC_CARD_LEN_LIMIT] = {};
    if (dataLen != 0) memcpy(card, dataP, dataLen);
    tDevNotifyReport report{};
    report.type = eNOTIFY_REPORT_TYPE_SYS_IC_CARD_AUTH_RESULT;
    snprintf(report.text, sizeof report.text, "IC卡认证失败，IC卡号：%s", card);
    up::PubDevNotifyReportToLocalServer(report);
}
