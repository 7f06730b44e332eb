// Identity (0x22), card reader (0x28), intercom (0x2C, 0x2D), VLAN (0x33,
// 0x34), decoder board (0x35, 0x36), QR code (0x37), projector types (0x40).
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"

#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"

namespace {

constexpr size_t kDevIdLen = 10;
constexpr size_t kPrjTypeLen = 31;

int send_v31_packet(uint8_t cmd, uint8_t baudRate, uint8_t checkbit, uint8_t stopBit, uint8_t packSt, uint32_t infoLen,
                    const uint8_t* infoP)
{
    if (infoLen > PANEL_V31_INFO_MAX || (infoP == nullptr && infoLen != 0)) return -1;
    uint8_t payload[PANEL_V31_INFO_MAX + 7] = {static_cast<uint8_t>(infoLen + 6), cmd, baudRate, packSt,
                                               static_cast<uint8_t>(infoLen)};
    if (infoLen != 0) memcpy(payload + 5, infoP, infoLen);
    payload[5 + infoLen] = checkbit;
    payload[6 + infoLen] = stopBit;
    panel_tx_send(payload, infoLen + 7);
    return 0;
}

void put_ipv4(uint8_t* p, uint32_t ip)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(ip >> (24 - 8 * i));
}

}  // namespace

void CntCtrlSendCntLocalInfoCmd()
{
    if (!panel_tx_lcd()) return;
    uint8_t payload[21] = {20, 0x22};
    const char* id = central_ctrl_get_dev_id();
    if (id != nullptr) memcpy(payload + 2, id, strnlen(id, kDevIdLen));
    // The state holds addresses as numbers; the frame wants the first octet first.
    put_ipv4(payload + 12, sys_state_get_local_ip());
    if (IsDevOnLine() == eOS_TRUE) {
        payload[16] = 1;
        put_ipv4(payload + 17, sys_state_get_server_ip());
    }
    panel_tx_send(payload, sizeof payload);
}

int CntCtrlSendPn532DataToPanel(const uint8_t* pbtTx, uint32_t szTx, int timeout)
{
    (void)timeout;
    const uint32_t len = pbtTx == nullptr ? 0 : (szTx < PANEL_PN532_DATA_MAX ? szTx : PANEL_PN532_DATA_MAX);
    uint8_t payload[PANEL_PN532_DATA_MAX + 3] = {static_cast<uint8_t>(len + 2), 0x28, static_cast<uint8_t>(len)};
    if (len != 0) memcpy(payload + 3, pbtTx, len);
    panel_tx_send(payload, len + 3);
    return 0;
}

void CntCtrlSendIpTalkCmdToPanel(uint8_t cmd)
{
    if (!panel_tx_lcd()) return;
    const uint8_t payload[3] = {2, 0x2C, cmd};
    panel_tx_send(payload, sizeof payload);
}

void CntCtrlSendIpTalkDataToPanel(const uint8_t* dataP, uint32_t len)
{
    if (!panel_tx_lcd() || len > PANEL_IP_TALK_DATA_MAX || (dataP == nullptr && len != 0)) return;
    uint8_t payload[PANEL_IP_TALK_DATA_MAX + 2] = {static_cast<uint8_t>(len + 1), 0x2D};
    if (len != 0) memcpy(payload + 2, dataP, len);
    panel_tx_send(payload, len + 2);
}

void CntCtrlSendVlanCfgToPanel(const uint8_t* p_data, uint32_t data_len)
{
    if (data_len > PANEL_VLAN_DATA_MAX || (p_data == nullptr && data_len != 0)) return;
    uint8_t payload[PANEL_VLAN_DATA_MAX + 2] = {static_cast<uint8_t>(data_len + 1), 0x33};
    if (data_len != 0) memcpy(payload + 2, p_data, data_len);
    panel_tx_send(payload, data_len + 2);
}

void CntCtrlSendVlanResetfoToPanel()
{
    const uint8_t payload[2] = {2, 0x34};
    panel_tx_send(payload, sizeof payload);
}

int CntPacketHdbtCmdToV31Stm32(uint8_t baudRate, uint8_t checkbit, uint8_t stopBit, uint8_t packSt, uint32_t infoLen,
                               const uint8_t* infoP)
{
    if (IsCntSupportVlanCfg() != eOS_TRUE) return -1;
    return send_v31_packet(0x35, baudRate, checkbit, stopBit, packSt, infoLen, infoP);
}

int CntPacketExtSerialInfToV31Stm32(uint8_t baudRate, uint8_t checkbit, uint8_t stopBit, uint8_t packSt,
                                    uint32_t infoLen, const uint8_t* infoP)
{
    if (IsCntSupportVlanCfg() != eOS_TRUE && IsQm74DevType() != eOS_TRUE) return -1;
    return send_v31_packet(0x36, baudRate, checkbit, stopBit, packSt, infoLen, infoP);
}

void CntCtrlSendQrcodeToToPanel()
{
    if (!panel_tx_lcd()) return;
    uint8_t payload[PANEL_QRCODE_MAX + 2] = {0, 0x37};
    char qr[MGMR_QRCODE_LEN + 1];
    const size_t len = sys_state_get_qrcode(qr, sizeof qr);
    if (len == 0 || len > PANEL_QRCODE_MAX) return;
    payload[0] = static_cast<uint8_t>(len + 1);
    memcpy(payload + 2, qr, len);
    panel_tx_send(payload, len + 2);
}

void CntCtrlSendPrjTypeToToPanel()
{
    if (!panel_tx_lcd()) return;
    uint8_t payload[71] = {70, 0x40};
    {
        auto adv = sys_cfg_get_adv_cfg();
        payload[2] = adv->input1Type;
        payload[3] = adv->input2Type;
        payload[4] = adv->input3Type;
        payload[5] = adv->output1Type;
        payload[6] = adv->output2Type;
    }
    {
        auto t = sys_cfg_get_prj1_type();
        if (t.get() != nullptr) memcpy(payload + 7, t.get(), strnlen(t.get(), kPrjTypeLen));
    }
    {
        auto hdbt = sys_cfg_get_hdbt_cfg();
        memcpy(payload + 7 + kPrjTypeLen + 1, hdbt->projector_type, strnlen(hdbt->projector_type, kPrjTypeLen));
    }
    panel_tx_send(payload, sizeof payload);
}
