// Panel to centre commands: the dispatcher of every payload that arrives from
// the control panel or the microphone charging stand.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

// Heartbeat counters of the 32 RF channels: a status report of a channel
// (panel command 0xA0) sets its counter to 0; the RF heartbeat counts them up.
constexpr unsigned RF_DEV_TIMEOUT_NUM_MAX = 32;
extern std::atomic<uint8_t> Rf_Dev_Timeout_Num[RF_DEV_TIMEOUT_NUM_MAX];

// Commands from the panel (and the charging stand) to the centre.
enum ePanelRxCmd : uint8_t {
    PANEL_RX_HDBT_PRJ_STATUS = 0x04,
    PANEL_RX_TYPE_REPORT = 0x80,
    PANEL_RX_KEY_EVENT = 0x81,
    PANEL_RX_IP_TALK_AUDIO = 0x83,
    PANEL_RX_PN532_REPLY = 0x84,
    PANEL_RX_IP_TALK_SUPPORT = 0x85,
    PANEL_RX_CFG_REQ = 0x86,
    PANEL_RX_WIRELESS_MIC_STATE = 0x87,
    PANEL_RX_CHARGE_STUB_STATE = 0x89,
    PANEL_RX_QRCODE_SCANNED = 0x8A,
    PANEL_RX_CHARGE_STUB_5G_STATE = 0x8B,
    PANEL_RX_CHARGE_STUB_LOCK_REQ = 0x8C,
    PANEL_RX_CHARGE_STUB_EQ_REQ = 0x8D,
    PANEL_RX_DEV_CTRL = 0x91,
    PANEL_RX_USER_FEEDBACK = 0x92,
    PANEL_RX_RF_DEV_STATUS = 0xA0,
    PANEL_RX_P2P_DATA = 0xA4,
    PANEL_RX_P2P_STATE = 0xA5,
};

// One unescaped payload: byte 0 N, byte 1 the panel command, bytes 2..N the
// data; pkg_len = N + 1. True only for a valid panel-type report (0x80).
// Runs on the panel receive task and on the charging-stand receive task.
eOsBool process_msg(const uint8_t* p_msg, uint32_t pkg_len);

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
uint16_t CalCRC16(const uint8_t* data, uint32_t size);
