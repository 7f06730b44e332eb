// Recorder power and record requests of the room procedures.
#pragma once

#include "platform/vos/vos.h"

// Recorder command (eHostToRecCmdType): power on and off with their repeats
// and deadlines, start, stop, pause on and off.
void ProcCntRecActReq(int act);

// Recorder commands.
typedef enum {
    eHOST_TO_REC_CMD_TYPE_PWR_ON = 0,
    eHOST_TO_REC_CMD_TYPE_PWR_OFF = 1,
    eHOST_TO_REC_CMD_TYPE_START = 2,
    eHOST_TO_REC_CMD_TYPE_STOP = 3,
    eHOST_TO_REC_CMD_TYPE_PAUSE_ON = 4,
    eHOST_TO_REC_CMD_TYPE_PAUSE_OFF = 5,
} eHostToRecCmdType;

// Actions of the recorder countdowns at zero (command repeats and deadlines),
// called by the one-second tick; the deadlines return true when the recorder
// state changed.
void record_ctrl_close_time_proc();
void record_ctrl_open_time_proc();
eOsBool record_ctrl_open_deadline_time_proc();
eOsBool record_ctrl_close_deadline_time_proc();
