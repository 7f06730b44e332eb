#include "app/cnt_ctrl_app/store/state_mgmr_values.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex g_qrMutex;
char g_qrcode[MGMR_QRCODE_LEN] = {};
size_t g_qrLen = 0;

std::atomic<uint32_t> g_micOpenDelay{0};
std::atomic<uint8_t> g_classOver{0};
}  // namespace

void sys_state_set_qrcode(const char* text, size_t len)
{
    const size_t n = text != nullptr ? strnlen(text, len < MGMR_QRCODE_LEN ? len : MGMR_QRCODE_LEN) : 0;
    std::lock_guard<std::mutex> lock(g_qrMutex);
    if (n != 0) memcpy(g_qrcode, text, n);
    g_qrLen = n;
}

void sys_state_clear_qrcode()
{
    std::lock_guard<std::mutex> lock(g_qrMutex);
    g_qrLen = 0;
}

size_t sys_state_get_qrcode(char* out, size_t len)
{
    if (out == nullptr || len == 0) return 0;
    std::lock_guard<std::mutex> lock(g_qrMutex);
    const size_t n = g_qrLen < len - 1 ? g_qrLen : len - 1;
    memcpy(out, g_qrcode, n);
    out[n] = '\0';
    return n;
}

std::atomic<uint32_t>& sys_state_mic_open_delay_timer()
{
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
