// External audio equipment driven by the room procedures.
#pragma once

#include <cstdint>

#include "lib/records/records.h"

typedef enum {
    eTHIRD_AUD_CTRL_SYSTEM_PWRON = 0,
    eTHIRD_AUD_CTRL_SYSTEM_PWROFF = 1,
    eTHIRD_AUD_CTRL_MUTE = 2,
    eTHIRD_AUD_CTRL_UNMUTE = 3,
    eTHIRD_AUD_CTRL_VOL_UP = 4,
    eTHIRD_AUD_CTRL_VOL_DOWN = 5,
} eThirdAudCtrlType;

// Sends the external audio devices of a channel the command of an action.
// ALL means the main or the microphone set, whichever is enabled.
void ProcCntThirdAudioAction(uint8_t dev, uint8_t act);
