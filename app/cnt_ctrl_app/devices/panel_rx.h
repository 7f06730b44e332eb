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

// One unescaped payload: byte 0 N, byte 1 the panel command, bytes 2..N the
// data; pkg_len = N + 1. True only for a valid panel-type report (0x80).
// Runs on the panel receive task and on the charging-stand receive task.
eOsBool process_msg(const uint8_t* p_msg, uint32_t pkg_len);

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
uint16_t CalCRC16(const uint8_t* data, uint32_t size);
