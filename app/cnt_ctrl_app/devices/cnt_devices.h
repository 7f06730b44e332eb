// Device links: the board, GPIO, serial ports, audio processors and the
// devices behind them.
#pragma once

#include "platform/media_sdk/media_sdk.h"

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
