/*
 * Keeps two short texts as byte arrays with a separate length, each pair under its own mutex, and
 * two countdowns as atomics. Setters clip the text to its array, and getters copy it out under the
 * lock, so no pointer into the arrays leaves. The stored bytes carry no terminator; the length
 * alone says what is valid.
 */
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex g_qrMutex;
char g_qrcode[MGMR_QRCODE_LEN] = {};
size_t g_qrLen = 0;

std::mutex g_cardMutex;
char g_cardId[MGMR_IC_CARD_ID_LEN] = {};
size_t g_cardLen = 0;

// Keeps the first max bytes of text (up to its first zero) in dst.
size_t keep_text(char* dst, size_t max, const char* text, size_t len)
{
    // Bounded by both len and max, so text needs no terminator. Null gives 0, which empties the
    // stored value.
    const size_t n = text != nullptr ? strnlen(text, len < max ? len : max) : 0;
    if (n != 0) memcpy(dst, text, n);
    return n;
}

// Copies n bytes of src into out (len bytes) and terminates; the length copied.
size_t copy_out(char* out, size_t len, const char* src, size_t n)
{
    if (out == nullptr || len == 0) return 0;
    // One byte is reserved for the zero: n = 20 into len = 8 copies 7. The test above keeps len -
    // 1 from wrapping.
    if (n > len - 1) n = len - 1;
    memcpy(out, src, n);
    out[n] = '\0';
    return n;
}

std::atomic<uint32_t> g_micOpenDelay{0};
std::atomic<uint8_t> g_classOver{0};
}  // namespace

void sys_state_set_qrcode(const char* text, size_t len)
{
    std::lock_guard<std::mutex> lock(g_qrMutex);
    g_qrLen = keep_text(g_qrcode, MGMR_QRCODE_LEN, text, len);
}

void sys_state_clear_qrcode()
{
    std::lock_guard<std::mutex> lock(g_qrMutex);
    g_qrLen = 0;
}

size_t sys_state_get_qrcode(char* out, size_t len)
{
    std::lock_guard<std::mutex> lock(g_qrMutex);
    return copy_out(out, len, g_qrcode, g_qrLen);
}

void sys_state_set_ic_auth_card_id(const char* id, size_t len)
{
    std::lock_guard<std::mutex> lock(g_cardMutex);
    g_cardLen = keep_text(g_cardId, MGMR_IC_CARD_ID_LEN, id, len);
}

bool sys_state_get_ic_auth_card_id(char* out, size_t len)
{
    std::lock_guard<std::mutex> lock(g_cardMutex);
    copy_out(out, len, g_cardId, g_cardLen);
    // Reports the stored length, not the copied one.
    return g_cardLen != 0;
}

std::atomic<uint32_t>& sys_state_mic_open_delay_timer()
{
    // A reference, so the countdown can be changed in place.
    return g_micOpenDelay;
}

eOsBool GetMicOpenDelayFlag()
{
    return g_micOpenDelay.load() != 0 ? eOS_TRUE : eOS_FALSE;
}

std::atomic<uint8_t>& sys_state_class_over_timer()
{
    return g_classOver;
}

uint8_t GetClassOverTipsTime()
{
    return g_classOver.load();
}
