// Device-to-PC channel: data and set-up requests to the device side.
#pragma once

#include <cstdint>

// Most data bytes one 0x24 command carries.
constexpr uint32_t XCONN_DATA_MAX = 128;
// The box itself on the device-to-PC channel.
constexpr uint8_t XCONN_DEV_SELF = 254;

// 0x24: data for a device (251..253 over the charging stand, others over the
// panel). More than XCONN_DATA_MAX bytes sends nothing.
void XconnSendData(uint8_t devId, uint32_t dat_len, const uint8_t* p_dat);
// 0x25: asks a device to open or close its channel. The box itself answers at
// once (state 2 for actions 1 and 3, else 1).
void ReqDevSetupXconn(uint8_t devId, uint8_t action);
