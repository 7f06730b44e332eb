// Device links: the board, GPIO, serial ports, audio processors and the
// devices behind them.
#pragma once

#include "platform/media_sdk/media_sdk.h"
#include "platform/vos/vos.h"

// The media processor instance, created at board start.
extern struct RUA* gpRUAP;

// Board bring-up: the media processor instance and the board access paths.
void InitSigmaFirstInfo();

int CntGpioModuleInit();
int CtrlPanelSerialModuleInit();
int CtrlUsbToSerialModuleInit();
int CtrlThirdAudioModuleInit();
int CntChargeStubModuleInit();
int CntCtrlAudioModuleInit();
int TelnetModuleInit();

// Board type, read from the hardware-version inputs at start.
typedef enum {
    CNT_ARCH_TYPE_OLD_VTX = 0,
    CNT_ARCH_TYPE_QM_XX = 1,
    CNT_ARCH_TYPE_NEW_V25_VTX = 2,
    CNT_ARCH_TYPE_ALL_IN_PC = 3,
    CNT_ARCH_TYPE_NEW_V30_VTX = 4,
    CNT_ARCH_TYPE_ALL_IN_PC_V20 = 5,
} eCntArchType;

eCntArchType GetCntArchType();
eOsBool IsCntSupportVlanCfg();
eOsBool IsCntSupportSfpPort();
eOsBool IsQm74DevType();
eOsBool IsNewEnergyStFlag();
eOsBool GetCntHdmiHpdSt();
