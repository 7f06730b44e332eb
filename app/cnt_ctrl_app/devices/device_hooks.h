// Calls the device layer makes into the modules above it (LAN, server link,
// manager). The program registers them at start (app/main); a hook left null
// answers the neutral value and does nothing. Call sites use the wrappers in
// namespace up, which carry the names of the functions they reach.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/report_types.h"
#include "platform/vos/vos.h"

// Size of the manager's QR code buffer that GetQrcodeBuf hands out.
constexpr unsigned MGMR_QRCODE_BUF_LEN = 512;

struct DeviceHooks {
    // LAN services.
    eOsBool (*IsLinkPcOnLine)();
    eOsBool (*IsPanelFwUpgradeTaskActive)();
    void (*SendIpTalkDataToPeer)(const uint8_t* data, uint32_t len);
    void (*SendP2PData)(uint8_t devId, const uint8_t* data, uint32_t len);
    void (*UpdateP2PStatus)(uint8_t rfDevId, uint8_t status);
    // Server link.
    void (*PubDeviceStateUpdateToServer)(uint32_t stMask);
    void (*PubDevNotifyReportToLocalServer)(tDevNotifyReport notifyData);
    void (*CntCtrlSendChargeStubAlarmNotifyToLocalServer)(uint8_t flag);
    void (*CntCtrlSendClassOverTipsTimeNotifyToLocalServer)(uint8_t classOverTime);
    // The manager's state and room procedures.
    eOsBool (*GetMicOpenDelayFlag)();
    uint8_t (*GetClassOverTipsTime)();
    uint8_t* (*GetQrcodeBuf)();
    void (*proc_ext_linkage_pc_status)(uint8_t status);
};

// Replaces every hook.
void device_set_hooks(const DeviceHooks& hooks);
const DeviceHooks& device_hooks();

namespace up {
inline eOsBool IsLinkPcOnLine()
{
    auto f = device_hooks().IsLinkPcOnLine;
    return f != nullptr ? f() : eOS_FALSE;
}
inline eOsBool IsPanelFwUpgradeTaskActive()
{
    auto f = device_hooks().IsPanelFwUpgradeTaskActive;
    return f != nullptr ? f() : eOS_FALSE;
}
inline void SendIpTalkDataToPeer(const uint8_t* data, uint32_t len)
{
    if (auto f = device_hooks().SendIpTalkDataToPeer) f(data, len);
}
inline void SendP2PData(uint8_t devId, const uint8_t* data, uint32_t len)
{
    if (auto f = device_hooks().SendP2PData) f(devId, data, len);
}
inline void UpdateP2PStatus(uint8_t rfDevId, uint8_t status)
{
    if (auto f = device_hooks().UpdateP2PStatus) f(rfDevId, status);
}
inline void PubDeviceStateUpdateToServer(uint32_t stMask)
{
    if (auto f = device_hooks().PubDeviceStateUpdateToServer) f(stMask);
}
inline void PubDevNotifyReportToLocalServer(tDevNotifyReport notifyData)
{
    if (auto f = device_hooks().PubDevNotifyReportToLocalServer) f(notifyData);
}
inline void CntCtrlSendChargeStubAlarmNotifyToLocalServer(uint8_t flag)
{
    if (auto f = device_hooks().CntCtrlSendChargeStubAlarmNotifyToLocalServer) f(flag);
}
inline void CntCtrlSendClassOverTipsTimeNotifyToLocalServer(uint8_t classOverTime)
{
    if (auto f = device_hooks().CntCtrlSendClassOverTipsTimeNotifyToLocalServer) f(classOverTime);
}
inline eOsBool GetMicOpenDelayFlag()
{
    auto f = device_hooks().GetMicOpenDelayFlag;
    return f != nullptr ? f() : eOS_FALSE;
}
inline uint8_t GetClassOverTipsTime()
{
    auto f = device_hooks().GetClassOverTipsTime;
    return f != nullptr ? f() : 0;
}
// Null when the manager is not there.
inline uint8_t* GetQrcodeBuf()
{
    auto f = device_hooks().GetQrcodeBuf;
    return f != nullptr ? f() : nullptr;
}
inline void proc_ext_linkage_pc_status(uint8_t status)
{
    if (auto f = device_hooks().proc_ext_linkage_pc_status) f(status);
}
}  // namespace up
