// Panel payloads out of the bytes written to the panel port: 0x7E-delimited,
// 0x7D-escaped frames, unescaped.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<std::vector<uint8_t>> panel_unframe(const std::vector<uint8_t>& raw)
{
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> cur;
    bool in = false, esc = false;
    for (uint8_t b : raw) {
        if (b == 0x7E) {
            if (in && !cur.empty()) out.push_back(cur);
            cur.clear();
            in = true;
            esc = false;
        } else if (b == 0x7D) {
            esc = true;
        } else {
            cur.push_back(esc ? static_cast<uint8_t>(b ^ 0x40) : b);
            esc = false;
        }
    }
    return out;
}
