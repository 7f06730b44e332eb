/*
 * Turns request fields into the plain values that settings records store. The number and choice
 * readers start from 0 and ignore the getter's result code, so a bad field reads as 0, whereas
 * form_ip reports failure and leaves the caller's value untouched.
 */
#include "web/cgi/common/form_fields.h"

#include <vector>

#include "lib/records/cmd_slot.h"
#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"

namespace {

const char* const kIndex[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
constexpr int kIndexCount = static_cast<int>(sizeof kIndex / sizeof kIndex[0]);

}  // namespace

int form_int(const char* name)
{
    int v = 0;
    cgiFormInteger(name, &v, 0);
    return v;
}

int form_select(const char* name, int n)
{
    int v = 0;
    // The cap keeps the search inside kIndex when n is larger than the table.
    cgiFormSelectSingle(name, kIndex, n < kIndexCount ? n : kIndexCount, &v, 0);
    return v;
}

int form_radio(const char* name)
{
    int v = 0;
    cgiFormRadio(name, enable_strs, 2, &v, 0);
    return v;
}

bool form_checked(const char* name)
{
    return cgiFormCheckboxSingle(name) == cgiFormSuccess;
}

void form_cmd(const char* name, uint8_t* slot, size_t slotSize, size_t textSize, size_t digitLimit)
{
    std::vector<char> text(textSize, '\0');
    cgiFormStringNoNewlines(name, text.data(), static_cast<int>(textSize));
    // A missing field is packed as an empty text, and an overlong one as its first textSize - 1
    // characters.
    cmd_slot_pack(slot, slotSize, text.data(), digitLimit);
}

void form_cmd32(const char* name, uint8_t* slot)
{
    // 62 hexadecimal digits make 31 bytes, which with the count byte fill the 32-byte slot.
    form_cmd(name, slot, REC_CMD_SLOT_32, 64, 62);
}

bool ip_text_to_host(const char* text, uint32_t* host)
{
    if (text == nullptr) return false;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        unsigned n = 0;
        int digits = 0;
        // Stopping after four digits keeps n from overflowing while still exposing a number that
        // is too long.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            n = n * 10 + static_cast<unsigned>(*p++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || n > 255) return false;
        value = (value << 8) | n;
    }
    if (*p != '\0') return false;
    if (host != nullptr) *host = value;
    return true;
}

bool form_ip(const char* name, uint32_t* host)
{
    char text[16] = {};
    if (cgiFormStringNoNewlines(name, text, sizeof text) != cgiFormSuccess) return false;
    return ip_text_to_host(text, host);
}
