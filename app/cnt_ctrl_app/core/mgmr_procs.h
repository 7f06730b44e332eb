// The room procedures and peers that the manager's handlers call, as one
// table of entry points. The program uses the real functions; tests swap in
// recorders to see which procedures a message sets off. Outputs of the board
// are not in the table: tests read them from the simulated board.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

struct tMgmrProcs {
    // Power sequences.
    void (*sys_ctrl_power_on)();
    void (*sys_ctrl_power_off)();
    eOsBool (*proc_cnt_smart_class_pwr_on)();
    // Projectors.
    void (*proj_ctrl_power_on)();
    void (*proj_ctrl_power_off)();
    void (*hdbt_proj_ctrl_power_on)();
    void (*hdbt_proj_ctrl_power_off)();
    int (*CntCtrlSendCmdToPrj)(int cmd);
    // Power statistics.
    void (*proc_cnt_pwr_st_report)(uint16_t type, uint32_t count);
    // Panel LEDs.
    void (*CntCtrlSetLed)(int led, uint8_t status);
    // Other tasks and links.
    int (*SendMsgToHuaWeiScreen)(uint16_t type, uint16_t src, const void* data, uint32_t length);
    int (*SendMsgToFaceAiMgmt)(uint16_t type, const void* data, uint32_t length);
    void (*SendPowerOffCmd)();
    void (*SendInfoTolinkagePc)(int cmd);
    void (*proc_rf_dev_linkage)(int on);
    void (*ProcCntRecActReq)(int act);
    // The one-second tick; true when the whole device state is to be published.
    bool (*sys_ctrl_timer_handler)();
    // The publisher of the whole device state.
    void (*PubDeviceAllStateToServer)();
};

// The real entry points.
tMgmrProcs mgmr_real_procs();
