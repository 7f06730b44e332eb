#include "lib/records/cmd_slot.h"

#include <cstdio>
#include <cstring>

#include "lib/records/records.h"

namespace {

uint8_t hex_digit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

}  // namespace

size_t cmd_slot_pack(uint8_t* slot, size_t slotSize, const char* text, size_t digitLimit)
{
    if (slot == nullptr || slotSize == 0) return 0;
    const size_t room = slotSize - 1;
    size_t len = text != nullptr ? strnlen(text, digitLimit) : 0;
    size_t count = 0;
    uint8_t acc = 0;
    for (size_t i = 0; i < len && count < room; ++i) {
        acc = static_cast<uint8_t>(acc * 16 + hex_digit(text[i]));
        if (i % 2 == 1) {
            slot[1 + count++] = acc;
            acc = 0;
        }
    }
    if (acc != 0 && count < room) slot[1 + count++] = acc;
    slot[0] = static_cast<uint8_t>(count);
    for (size_t i = 1 + count; i < slotSize; ++i) slot[i] = 0;
    return count;
}

int covert_rec_cmd(uint8_t* pro_cmd, const char* cmd)
{
    cmd_slot_pack(pro_cmd, REC_CMD_SLOT_32, cmd, 62);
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
