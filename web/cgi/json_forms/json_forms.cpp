/*
 * Turns two browser JSON texts into fixed-layout records. For the RF links, each channel's hex
 * string is packed into bytes, whose flag bits are then spread over 32-bit masks with one bit per
 * channel. For the equaliser, array entries are placed by their id and their numbers narrowed to
 * the field widths. Both converters check the text before they clear the output, so a -1 leaves
 * the caller's record as it was, and each return after a successful parse frees the tree.
 */
#include "web/cgi/json_forms/json_forms.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "lib/records/cmd_slot.h"

namespace {

// An RF channel's text: eight bytes, packed like a command slot.
constexpr size_t kRfSlot = 10;
constexpr size_t kRfDigits = 18;

// Channel c's bit of a mask when the bit is set in the byte.
uint32_t bit_of(uint8_t byte, uint8_t bit, int c)
{
    // c must lie in 0..31. The shift is unsigned so that channel 31 can use the top bit; a set bit
    // for channel 5 gives 0x20.
    return (byte & bit) != 0 ? 1u << c : 0u;
}

// Flags are only ORed in, so rf must be zeroed before the first channel. A flag byte holds two
// flags, in bits 4 and 0: b[1] = 0x10 for channel 3 adds 0x08 to vx62Rf32ChannelDisF and leaves
// rf32ChannelDevOpenLink alone.
void rf_channel(const uint8_t* b, int c, cnt_sys_adv_cfg* adv, cnt_rf_link_cfg* rf)
{
    rf->vx62Rf32ChannelDisF |= bit_of(b[1], 0x10, c);
    rf->rf32ChannelDevOpenLink |= bit_of(b[1], 0x01, c);
    rf->rf32ChannelDevOpenAct |= bit_of(b[2], 0x10, c);
    rf->rf32ChannelDevCloseLink |= bit_of(b[2], 0x01, c);
    rf->rf32ChannelOpenLinkDelay[c] = b[3];
    rf->rf32ChannelCloseLinkDelay[c] = b[4];
    // The advanced record's arrays end at channel 15; without this test higher channels would
    // write past them.
    if (c < 16) {
        adv->rfOpenLinkDelay[c] = b[3];
        adv->rfCloseLinkDelay[c] = b[4];
    }
    rf->rf32ChannelDevCloseAct |= bit_of(b[5], 0x10, c);
    rf->rf32ChannelDevPrjLink |= bit_of(b[5], 0x01, c);
    rf->rf32ChannelDevIoHighLink |= bit_of(b[6], 0x10, c);
    rf->rf32ChannelDevIoHighAct |= bit_of(b[6], 0x01, c);
    rf->rf32ChannelDevIoLowLink |= bit_of(b[7], 0x10, c);
    rf->rf32ChannelDevIoLowAct |= bit_of(b[7], 0x01, c);
}

// A member read as an integer: numbers (cJSON saturates them), true as 1,
// anything else 0.
int int_of(const cJSON* item)
{
    if (cJSON_IsNumber(item)) return item->valueint;
    return cJSON_IsTrue(item) ? 1 : 0;
}

// A number times ten, truncated toward zero and held within 32 bits.
int32_t tenths_of(const cJSON* item)
{
    if (!cJSON_IsNumber(item)) return 0;
    // -1.25 becomes -12.5 and then -12.
    const double v = std::trunc(item->valuedouble * 10.0);
    // NaN would pass both range tests below and reach the cast, where its result is undefined.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool only_blanks(const char* p, const char* end)
{
    for (; p < end; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    }
    return true;
}

}  // namespace

int rf_link_from_json(const char* text, cnt_sys_adv_cfg* adv, cnt_rf_link_cfg* rf)
{
    cJSON* root = cJSON_Parse(text);
    if (root == nullptr) return -1;
    const cJSON* ifconfig = cJSON_GetObjectItem(root, "ifconfig");
    if (ifconfig == nullptr) {
        cJSON_Delete(root);
        return -1;
    }
    std::memset(rf, 0, sizeof *rf);
    // The key is built by hand: 7 gives "7", 12 gives "12".
    for (int c = 2; c <= 31; ++c) {
        char name[4];
        name[0] = static_cast<char>(c < 10 ? '0' + c : '0' + c / 10);
        name[1] = c < 10 ? '\0' : static_cast<char>('0' + c % 10);
        name[2] = '\0';
        const cJSON* word = cJSON_GetObjectItem(ifconfig, name);
        if (!cJSON_IsString(word) || word->valuestring == nullptr) continue;
        // A fresh zero slot for each channel keeps the previous channel's bytes out of this one.
        uint8_t slot[kRfSlot] = {};
        cmd_slot_pack(slot, kRfSlot, word->valuestring, kRfDigits);
        rf_channel(slot, c, adv, rf);
    }
    cJSON_Delete(root);
    return 0;
}

int mic_cfg_from_json(const char* text, size_t len, cnt_5g_mic_cfg* cfg)
{
    const char* end = nullptr;
    cJSON* root = cJSON_ParseWithLengthOpts(text, len, &end, 0);
    if (root == nullptr) return -1;
    // The parser accepts text after the value and reports in end where it stopped, so the tail is
    // checked here.
    if (!cJSON_IsObject(root) || end == nullptr || !only_blanks(end, text + len)) {
        cJSON_Delete(root);
        return -1;
    }
    std::memset(cfg, 0, sizeof *cfg);
    const cJSON* ffp = cJSON_GetObjectItem(root, "ffp_enable");
    if (ffp != nullptr) cfg->ffpEnable = static_cast<uint8_t>(int_of(ffp));
    const cJSON* bands = cJSON_GetObjectItem(root, "dsp_eq_cfg");
    const int n = bands != nullptr ? cJSON_GetArraySize(bands) : 0;
    // The limit counts array entries, so a skipped entry still uses up one of the six.
    for (int i = 0; i < n && i < 6; ++i) {
        const cJSON* e = cJSON_GetArrayItem(bands, i);
        const cJSON* id = cJSON_GetObjectItem(e, "id");
        if (id == nullptr) continue;
        const uint8_t band = static_cast<uint8_t>(int_of(id));
        if (band >= 6) continue;
        dspeq_band_cfg& b = cfg->bandCfg[band];
        b.enable = static_cast<uint8_t>(int_of(cJSON_GetObjectItem(e, "enable")));
        b.type = static_cast<uint8_t>(int_of(cJSON_GetObjectItem(e, "type")));
        b.frequency = static_cast<uint16_t>(int_of(cJSON_GetObjectItem(e, "frequency")));
        b.gain = tenths_of(cJSON_GetObjectItem(e, "gain"));
        // The default text's 0.7 is stored as 7.
        b.q = static_cast<uint8_t>(tenths_of(cJSON_GetObjectItem(e, "q")));
    }
    cJSON_Delete(root);
    return 0;
}
