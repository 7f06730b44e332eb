// Calls the LAN services make into the modules above and beside them (MQTT
// session, publishers, panel). The program registers them at start (app/main);
// a hook left null does nothing. Call sites use the wrappers in namespace up.
#pragma once

#include <cstdint>

struct LanHooks {
    // MQTT session: connect to the broker at serverIp (host order).
    int (*SendMqttStartCmdToMqttModule)(int type, uint32_t serverIp, uint16_t port);
    // Publishers.
    void (*PubDevOnlineSt)();
    void (*PubDeviceAllStateToServer)();
    void (*PubDevIcAuthReq)(uint8_t type, uint8_t msgLen, const uint8_t* dataP);
    void (*PubDevIpTalkReqToServer)(uint8_t reqCmd);
    // Sends the device configuration of one kind to the server.
    void (*PubDeviceCfgToServer)(int devConfigType);
    // Panel: the box's address and identity.
    void (*CntCtrlSendCntLocalInfoCmd)();
};

// Replaces every hook.
void lan_set_hooks(const LanHooks& hooks);
const LanHooks& lan_hooks();

namespace up {
inline int SendMqttStartCmdToMqttModule(int type, uint32_t serverIp, uint16_t port)
{
    auto f = lan_hooks().SendMqttStartCmdToMqttModule;
    return f != nullptr ? f(type, serverIp, port) : -1;
}
inline void PubDevOnlineSt()
{
    if (auto f = lan_hooks().PubDevOnlineSt) f();
}
inline void PubDeviceAllStateToServer()
{
    if (auto f = lan_hooks().PubDeviceAllStateToServer) f();
}
inline void PubDevIcAuthReq(uint8_t type, uint8_t msgLen, const uint8_t* dataP)
{
    if (auto f = lan_hooks().PubDevIcAuthReq) f(type, msgLen, dataP);
}
inline void PubDevIpTalkReqToServer(uint8_t reqCmd)
{
    if (auto f = lan_hooks().PubDevIpTalkReqToServer) f(reqCmd);
}
inline void PubDeviceCfgToServer(int devConfigType)
{
    if (auto f = lan_hooks().PubDeviceCfgToServer) f(devConfigType);
}
inline void CntCtrlSendCntLocalInfoCmd()
{
    if (auto f = lan_hooks().CntCtrlSendCntLocalInfoCmd) f();
}
}  // namespace up
