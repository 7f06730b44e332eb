// LAN frames as a PC on the network sends them (the box's frame check is
// LanSum over command, id and payload).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_frame.h"

// A frame of cmd to the device id.
inline std::vector<uint8_t> lan_frame_to(const std::string& id, uint8_t cmd, const std::vector<uint8_t>& payload)
{
    const size_t n = payload.size() + 12;
    std::vector<uint8_t> f = {0x68, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0x68, cmd};
    for (size_t i = 0; i < LAN_DEV_ID_LEN; ++i) f.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : 0);
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(LanSum(f.data() + 4, f.size() - 4));
    f.push_back(0x03);
    return f;
}

// Channel data (0xA0) for the box itself, device 254: FE, L (16 bits), the L
// bytes.
inline std::vector<uint8_t> p2p_self_data_to(const std::string& id, const std::vector<uint8_t>& d)
{
    std::vector<uint8_t> p = {0xFE, static_cast<uint8_t>(d.size() >> 8), static_cast<uint8_t>(d.size())};
    p.insert(p.end(), d.begin(), d.end());
    return lan_frame_to(id, 0xA0, p);
}
