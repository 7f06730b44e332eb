// Modbus RTU of the RS485 environment sensors: CRC, requests, replies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/cnt_ctrl_app/store/module_bus_table.h"
#include "platform/vos/vos.h"

constexpr size_t MODULE_BUS_REQ_LEN = 8;
// Largest byte count C of a reply, and so the most registers a sensor entry
// may ask for.
constexpr unsigned MODULE_BUS_DATA_MAX = 128;
constexpr unsigned MODULE_BUS_REG_MAX = MODULE_BUS_DATA_MAX / 2;
constexpr size_t MODULE_BUS_GATHER_MAX = 256;

// CRC-16/Modbus over len bytes, its two bytes swapped: written big-endian it
// puts the CRC's low byte first, as the wire wants.
uint16_t Module_Bus_Crc16(const uint8_t* buf, uint32_t len);

// The 8-byte read request of a sensor entry.
void ModuleBusBuildRequest(const tModuleBusRtuDeviceInfo& dev, uint8_t out[MODULE_BUS_REQ_LEN]);

// An entry that can be polled: it has a catalogue row and its reply fits.
bool ModuleBusEntryPollable(const tModuleBusRtuDeviceInfo& dev);

// Checks one reply and hands its data to the decoder of the sensor with its
// address; true when the CRC was right (also for an unknown address).
eOsBool ParseModuleBusRtuRspInfo(const uint8_t* p_msg, uint32_t pkg_len);

// Gathers the bytes of one sensor's reply until exactly want have come; more
// than want in one go drops what was gathered.
struct tModuleBusGather {
    uint8_t buf[MODULE_BUS_GATHER_MAX];
    size_t len;
    size_t want;
};
void ModuleBusGatherStart(tModuleBusGather& g, size_t want);
// Appends n bytes; a whole reply goes to ParseModuleBusRtuRspInfo and the
// gathering starts again from empty.
void ModuleBusGatherFeed(tModuleBusGather& g, const uint8_t* p, size_t n);
