// Calls the LAN services make into the modules above and beside them (MQTT
// session, publishers, panel). The program registers them at start (app/main);
// a hook left null does nothing. Call sites use the wrappers in namespace up.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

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
    // Panel-device channel and firmware push: data and set-up requests to a
    // device, the panel's RF state, the panel's intercom command, the queue
    // of the upgrade task.
    void (*XconnSendData)(uint8_t devId, uint32_t len, const uint8_t* data);
    void (*ReqDevSetupXconn)(uint8_t devId, uint8_t action);
    eOsBool (*PanelRfIsOnline)();
    void (*CntCtrlSendIpTalkCmdToPanel)(uint8_t cmd);
    void (*SetPanelUpgradeQid)(tVosQid qid);
    // Panel: one intercom or prompt audio frame, the VLAN table and reset, the
    // end of an alarm.
    void (*CntCtrlSendIpTalkDataToPanel)(const uint8_t* dataP, uint32_t len);
    void (*CntCtrlSendVlanCfgToPanel)(const uint8_t* p_data, uint32_t data_len);
    void (*CntCtrlSendVlanResetfoToPanel)();
    void (*CntCtrlSendAlarmActToPanel)();
    // Manager: arms the class-over alarm loop again.
    void (*class_over_alarm_loop_timer_init)();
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
inline void XconnSendData(uint8_t devId, uint32_t len, const uint8_t* data)
{
    if (auto f = lan_hooks().XconnSendData) f(devId, len, data);
}
inline void ReqDevSetupXconn(uint8_t devId, uint8_t action)
{
    if (auto f = lan_hooks().ReqDevSetupXconn) f(devId, action);
}
inline eOsBool PanelRfIsOnline()
{
    auto f = lan_hooks().PanelRfIsOnline;
    return f != nullptr ? f() : eOS_FALSE;
}
inline void CntCtrlSendIpTalkCmdToPanel(uint8_t cmd)
{
    if (auto f = lan_hooks().CntCtrlSendIpTalkCmdToPanel) f(cmd);
}
inline void SetPanelUpgradeQid(tVosQid qid)
{
    if (auto f = lan_hooks().SetPanelUpgradeQid) f(qid);
}
inline void CntCtrlSendIpTalkDataToPanel(const uint8_t* dataP, uint32_t len)
{
    if (auto f = lan_hooks().CntCtrlSendIpTalkDataToPanel) f(dataP, len);
}
inline void CntCtrlSendVlanCfgToPanel(const uint8_t* p_data, uint32_t data_len)
{
    if (auto f = lan_hooks().CntCtrlSendVlanCfgToPanel) f(p_data, data_len);
}
inline void CntCtrlSendVlanResetfoToPanel()
{
    if (auto f = lan_hooks().CntCtrlSendVlanResetfoToPanel) f();
}
inline void CntCtrlSendAlarmActToPanel()
{
    if (auto f = lan_hooks().CntCtrlSendAlarmActToPanel) f();
}
inline void class_over_alarm_loop_timer_init()
{
    if (auto f = lan_hooks().class_over_alarm_loop_timer_init) f();
}
}  // namespace up
