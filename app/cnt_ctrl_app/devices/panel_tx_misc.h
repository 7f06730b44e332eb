// Centre to panel commands: identity and addresses, card-reader bytes,
// intercom, VLAN table, decoder-board packets, QR code, projector types.
#pragma once

#include <cstdint>

constexpr uint32_t PANEL_PN532_DATA_MAX = 128;
constexpr uint32_t PANEL_IP_TALK_DATA_MAX = 198;
constexpr uint32_t PANEL_VLAN_DATA_MAX = 62;
constexpr uint32_t PANEL_V31_INFO_MAX = 120;
constexpr uint32_t PANEL_QRCODE_MAX = 128;

// 0x22: device id, own address, server state and address (LCD).
void CntCtrlSendCntLocalInfoCmd();
// 0x28: bytes for the panel's PN532, at most 128 (longer are cut). 0.
int CntCtrlSendPn532DataToPanel(const uint8_t* pbtTx, uint32_t szTx, int timeout);
// 0x2C: an IP-intercom command or state (LCD).
void CntCtrlSendIpTalkCmdToPanel(uint8_t cmd);
// 0x2D: intercom audio, at most 198 bytes (LCD).
void CntCtrlSendIpTalkDataToPanel(const uint8_t* dataP, uint32_t len);
// 0x33: the switch VLAN table, at most 62 bytes.
void CntCtrlSendVlanCfgToPanel(const uint8_t* p_data, uint32_t data_len);
// 0x34: VLAN reset (payload 02 34).
void CntCtrlSendVlanResetfoToPanel();
// 0x35 / 0x36: a packet for the V3.1 decoder board. 0 sent, -1 refused.
int CntPacketHdbtCmdToV31Stm32(uint8_t baudRate, uint8_t checkbit, uint8_t stopBit, uint8_t packSt, uint32_t infoLen,
                               const uint8_t* infoP);
int CntPacketExtSerialInfToV31Stm32(uint8_t baudRate, uint8_t checkbit, uint8_t stopBit, uint8_t packSt,
                                    uint32_t infoLen, const uint8_t* infoP);
// 0x37: the QR-code text (LCD; present and at most 128 characters).
void CntCtrlSendQrcodeToToPanel();
// 0x40: input and output types and the two projector type texts (LCD).
void CntCtrlSendPrjTypeToToPanel();
