// Calls that go up from the store, and those that several modules above it
// make (devices, server link, broadcast receiver). The program registers them
// at start (app/main); until then, and in tests that register none, each one
// does nothing.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"

struct StoreHooks {
    // The main settings changed: the panel takes its part of them.
    void (*sysCfgChanged)();
    // Start-up switches and line settings of the transparent transmission.
    void (*setThirdRfDevCfgEnable)(uint8_t able);
    void (*setRs485SerialCfgEnable)(uint8_t able);
    void (*setRs485SerialPortCfg)(const SerialPortCfgInfo* dataP);
    // The state report of the parts named by stMask goes to the server (devices
    // and the broadcast receiver both send it).
    void (*PubDeviceStateUpdateToServer)(uint32_t stMask);
    // Projector input selection: the ePrjCmd channel slot of an input
    // (projector devices, conference screens).
    int (*cnt_get_prj_input_channel)(int prjId, int inputType);
    // Posts a message to the conference-screen task (its one-second timer).
    int (*SendMsgToHuaWeiScreen)(uint16_t type, uint16_t src, const void* data, uint32_t length);
};

// Replaces every hook (a null member leaves that call out).
void store_set_hooks(const StoreHooks& hooks);
const StoreHooks& store_hooks();

// Wrappers that carry the names of the functions they reach; a hook left null
// does nothing and answers the neutral value.
namespace up {
inline void PubDeviceStateUpdateToServer(uint32_t stMask)
{
    if (auto f = store_hooks().PubDeviceStateUpdateToServer) f(stMask);
}
// -1 (no channel) when the manager is not there.
inline int cnt_get_prj_input_channel(int prjId, int inputType)
{
    auto f = store_hooks().cnt_get_prj_input_channel;
    return f != nullptr ? f(prjId, inputType) : -1;
}
inline int SendMsgToHuaWeiScreen(uint16_t type, uint16_t src, const void* data, uint32_t length)
{
    auto f = store_hooks().SendMsgToHuaWeiScreen;
    return f != nullptr ? f(type, src, data, length) : -1;
}
}  // namespace up
