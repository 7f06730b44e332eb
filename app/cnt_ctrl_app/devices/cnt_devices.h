// Device links: the board, GPIO, serial ports, audio processors and the
// devices behind them.
#pragma once

#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/devices/panel_tx_xconn.h"
#include "app/cnt_ctrl_app/devices/serial_port.h"
#include "app/cnt_ctrl_app/devices/sigma_board.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "app/cnt_ctrl_app/store/module_bus_table.h"
#include "lib/frame_codec/frame_codec.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/vos/vos.h"

// Board bring-up: the media processor instance and the board access paths.
void InitSigmaFirstInfo();

int CntGpioModuleInit();
int CtrlPanelSerialModuleInit();
int CtrlUsbToSerialModuleInit();
int CtrlThirdAudioModuleInit();
int CntChargeStubModuleInit();
int CntCtrlAudioModuleInit();
int TelnetModuleInit();
