// The external recorder's and audio equipment's stored serial commands: on
// the USB-serial port or through the V3.1 decoder board's external port.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"

// Audio command index.
typedef enum {
    eTHIRD_AUD_CMD_PWRON_VOL = 0,
    eTHIRD_AUD_CMD_MUTE = 1,
    eTHIRD_AUD_CMD_UNMUTE = 2,
    eTHIRD_AUD_CMD_VOL_UP = 3,
    eTHIRD_AUD_CMD_VOL_DOWN = 4,
    eTHIRD_AUD_CMD_SYSTEM_PWRON = 5,
    eTHIRD_AUD_CMD_SYSTEM_PWROFF = 6,
    eTHIRD_AUD_CMD_MAX = 7,
} eTHIRD_AUD_CMD;

// Channel states kept in the store.
typedef enum {
    eTHIRD_AUD_STAT_OFF = 0,
    eTHIRD_AUD_STAT_ON = 1,
    eTHIRD_AUD_STAT_OPENING = 2,
    eTHIRD_AUD_STAT_CLOSING = 3,
} eTHIRD_AUD_STAT;

// Messages of the audio task; data byte 0 the channel (0 when absent).
typedef enum {
    eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON = 1,
    eTHIRD_AUD_MSG_TYPE_SYSTEM_PWROFF = 2,
    eTHIRD_AUD_MSG_TYPE_PWRON_VOL = 3,
    eTHIRD_AUD_MSG_TYPE_MUTE = 4,
    eTHIRD_AUD_MSG_TYPE_UNMUTE = 5,
    eTHIRD_AUD_MSG_TYPE_VOL_UP = 6,
    eTHIRD_AUD_MSG_TYPE_VOL_DOWN = 7,
} eTHIRD_AUD_MSG_TYPE;

// Writes recorder command cmd (eHostToRecCmdType 0..5). -1 while serial
// recorder control is off or the port's settings fail; 0 otherwise (also
// when no port drives the recorder).
int CntCtrlSendRecCmdByCom(int cmd);

// Writes audio command cmd (eTHIRD_AUD_CMD) of channel audType. 0, or -1.
int CntCtrlSendAudCmdByCom(uint8_t audType, uint8_t cmd);

// Writes a stored command slot (byte 0 its length) through the decoder
// board's external port when it drives extType, else on the USB-serial port
// when it drives usbType (baud index and parity, 1 stop bit, 8 data bits). 0,
// or -1 when the port's settings fail.
int third_dev_send_slot(int extType, int usbType, uint8_t baudRate, uint8_t parity, const uint8_t* slot);

// Queues one message to the audio task (a copy of the data). 0, or -1.
int SendMsgToThirdAud(uint16_t type, const void* p_data, uint32_t length);
// Handles one audio task message; sleepMs makes the 200-ms gaps.
void ProcThirdAudCtrlMsg(const tSvcMsg* msg, void (*sleepMs)(uint32_t ms));
