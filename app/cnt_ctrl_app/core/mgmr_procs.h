// The calls of the manager's handlers that leave the manager task (the
// projector's serial link, the panel, other tasks, peers and the server), as
// one table of entry points. The program uses the real functions; tests swap in recorders. Room
// procedures, actuators and the tick are called directly: tests see them
// through the simulated board, the calls recorded here and the state.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

struct tMgmrProcs {
    // The projector's serial link.
    int (*CntCtrlSendCmdToPrj)(int cmd);
    // Panel LEDs.
    void (*CntCtrlSetLed)(int led, uint8_t status);
    // Other tasks and links.
    int (*SendMsgToHuaWeiScreen)(uint16_t type, uint16_t src, const void* data, uint32_t length);
    int (*SendMsgToFaceAiMgmt)(uint16_t type, const void* data, uint32_t length);
    void (*SendPowerOffCmd)();
    void (*SendInfoTolinkagePc)(int cmd);
    void (*proc_rf_dev_linkage)(int on);
    void (*ProcCntRecActReq)(int act);
    // The publishers of the whole and of a part of the device state.
    void (*PubDeviceAllStateToServer)();
    void (*PubDeviceStateUpdateToServer)(uint32_t stMask);
    // Authentication request to the server, and a result shown on the panel.
    void (*SendIcIdAuthReq)(const uint8_t* data, uint8_t len, uint8_t type);
    void (*CntCtrlSendIcAuthResultToPanel)(uint8_t type, uint8_t result, uint32_t len, const uint8_t* data);
};

// The real entry points.
tMgmrProcs mgmr_real_procs();
