#include "lib/records/cmd_slot.h"

#include <cstdio>
#include <cstring>

namespace {

uint8_t hex_digit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

}  // namespace

int covert_rec_cmd(uint8_t* pro_cmd, const char* cmd)
{
    if (pro_cmd == nullptr) return 0;
    size_t len = cmd != nullptr ? strnlen(cmd, 62) : 0;
    uint8_t count = 0;
    uint8_t acc = 0;
    for (size_t i = 0; i < len; ++i) {
        acc = static_cast<uint8_t>(acc * 16 + hex_digit(cmd[i]));
        if (i % 2 == 1) {
            pro_cmd[1 + count++] = acc;
            acc = 0;
        }
    }
    if (len % 2 == 1 && acc != 0) pro_cmd[1 + count++] = acc;
    pro_cmd[0] = count;
    for (size_t i = 1u + count; i < 32; ++i) pro_cmd[i] = 0;
    return 0;
}

int covert_data_cmd(uint8_t* pro_cmd, const char* cmd, uint32_t maxLen)
{
    if (pro_cmd == nullptr || cmd == nullptr) return 0;
    size_t len = std::strlen(cmd);
    if (len % 2 != 0) return 0;
    size_t limit = len < maxLen ? len : maxLen;
    size_t n = 0;
    while (2 * n < limit && 2 * n + 1 < len) {
        pro_cmd[n] = static_cast<uint8_t>(hex_digit(cmd[2 * n]) * 16 + hex_digit(cmd[2 * n + 1]));
        ++n;
    }
    pro_cmd[n] = 0;
    return static_cast<int>(n);
}

int covert_rec_cmd_to_string(const uint8_t* binCmd, char* strCmd, uint8_t dataLen)
{
    if (strCmd == nullptr) return -1;
    if (binCmd == nullptr) return 0;
    size_t n = binCmd[0] < dataLen ? binCmd[0] : dataLen;
    size_t end = std::strlen(strCmd);
    for (size_t i = 1; i <= n; ++i) {
        std::snprintf(strCmd + end, 3, "%02X", binCmd[i]);
        end += 2;
    }
    return 0;
}
