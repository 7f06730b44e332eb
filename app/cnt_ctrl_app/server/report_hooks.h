// Calls the report builders make into the modules beside and above the server
// link (LAN services, panel link, manager). The program registers them at start
// (app/main); a hook left null answers the neutral value. Call sites use the
// wrappers in namespace up, which carry the names of the functions they reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "platform/vos/vos.h"

struct ReportHooks {
    // Server address mode: 1 fixed, 0 learned from announcements.
    uint32_t (*GetSrvSearchMode)();
    // LAN services: the sync value of the panel logo the server asked for.
    uint32_t (*getPanelLogoSyncValue)();
    // Panel link: the panel reported IP-intercom support.
    eOsBool (*IsCntSupportIpTalk)();
    // Device links: a copy of the RS485 environment readings.
    tThirdPartyEnvParaDevRepInfo (*sys_state_get_third_party_env_para_rep_info)();
    // Manager: the QR-code text buffer (MGMR_QRCODE_LEN bytes).
    uint8_t* (*GetQrcodeBuf)();
    // Manager: copies the card id of the signed-in user (zero-terminated,
    // at most len - 1 bytes); false when nobody is signed in.
    bool (*GetIcAuthInfo)(char* cardId, size_t len);
};

// Size of the manager's QR-code buffer.
constexpr size_t MGMR_QRCODE_LEN = 512;

// Replaces every hook.
void report_set_hooks(const ReportHooks& hooks);
const ReportHooks& report_hooks();

namespace up {
inline uint32_t GetSrvSearchMode()
{
    auto f = report_hooks().GetSrvSearchMode;
    return f != nullptr ? f() : 0;
}
inline uint32_t getPanelLogoSyncValue()
{
    auto f = report_hooks().getPanelLogoSyncValue;
    return f != nullptr ? f() : 0;
}
inline eOsBool IsCntSupportIpTalk()
{
    auto f = report_hooks().IsCntSupportIpTalk;
    return f != nullptr ? f() : eOS_FALSE;
}
// Nothing valid when the sensor link is not there.
inline tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info()
{
    auto f = report_hooks().sys_state_get_third_party_env_para_rep_info;
    return f != nullptr ? f() : tThirdPartyEnvParaDevRepInfo{};
}
// Copies the manager's QR-code text (GetQrcodeBuf) into out, zero-terminated;
// empty when the manager is not there.
inline void GetQrcodeText(char* out, size_t len)
{
    if (len == 0) return;
    out[0] = '\0';
    auto f = report_hooks().GetQrcodeBuf;
    const uint8_t* buf = f != nullptr ? f() : nullptr;
    if (buf == nullptr) return;
    size_t n = strnlen(reinterpret_cast<const char*>(buf), MGMR_QRCODE_LEN);
    if (n >= len) n = len - 1;
    memcpy(out, buf, n);
    out[n] = '\0';
}
inline bool GetIcAuthInfo(char* cardId, size_t len)
{
    auto f = report_hooks().GetIcAuthInfo;
    return f != nullptr && f(cardId, len);
}
}  // namespace up
