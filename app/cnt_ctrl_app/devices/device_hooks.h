// Calls the device layer makes into the modules above it (LAN, server link,
// manager). The program registers them at start (app/main); a hook left null
// answers the neutral value and does nothing. Call sites use the wrappers in
// namespace up, which carry the names of the functions they reach. Calls that
// other modules make too are in store/store_hooks.h; the values the device
// layer reads from above are kept in the store.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/report_types.h"

struct DeviceHooks {
    // LAN services.
    void (*SendIpTalkDataToPeer)(const uint8_t* data, uint32_t len);
    void (*SendP2PData)(uint8_t devId, const uint8_t* data, uint32_t len);
    void (*UpdateP2PStatus)(uint8_t rfDevId, uint8_t status);
    // Server link.
    void (*PubDevNotifyReportToLocalServer)(tDevNotifyReport notifyData);
    void (*CntCtrlSendChargeStubAlarmNotifyToLocalServer)(uint8_t flag);
    void (*CntCtrlSendClassOverTipsTimeNotifyToLocalServer)(uint8_t classOverTime);
    // A face picture reported by the camera (Base64 text and its
    // terminator, length bytes), posted to the face-AI task.
    int (*PostCameraFaceToFaceAi)(const char* face, uint32_t length);
    // The manager's room procedures.
    void (*proc_ext_linkage_pc_status)(uint8_t status);
};

// Replaces every hook.
void device_set_hooks(const DeviceHooks& hooks);
const DeviceHooks& device_hooks();

namespace up {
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
// -1 (not posted) when the face-AI task is not there.
inline int PostCameraFaceToFaceAi(const char* face, uint32_t length)
{
    auto f = device_hooks().PostCameraFaceToFaceAi;
    return f != nullptr ? f(face, length) : -1;
}
inline void proc_ext_linkage_pc_status(uint8_t status)
{
    if (auto f = device_hooks().proc_ext_linkage_pc_status) f(status);
}
}  // namespace up
