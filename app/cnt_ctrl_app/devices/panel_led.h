// Panel key LEDs: the stored value of every LED and the LED commands.
#pragma once

#include <cstdint>

typedef enum {
    LED_POWER = 0,
    LED_SCR_UP = 1,
    LED_VIDEO = 2,
    LED_NONE = 3,
    LED_PRJ_PWR = 4,
    LED_BRCST = 5,
    LED_SCR_DOWN = 6,
    LED_VOL_UP = 7,
    LED_VOL_DOWN = 8,
    LED_AUDIO_MUTE = 9,
    LED_MIC_STATE = 10,
    LED_PC = 11,
    LED_MON = 12,
    LED_VDP = 13,
    LED_LAPTOP = 14,
    LED_REC_START = 15,
    LED_REC_PAUSE = 16,
    LED_REC_STOP = 17,
    LED_REC_VGA_LOCK = 18,
    LED_REC_CLOCK = 19,
    LED_REC_INTERACTIVE = 20,
    LED_REC_AUX_STREAM = 21,
    LED_ALL_IN_ONE_PC_PWR = 22,
    LED_ALL_IN_ONE_PC_DOOR_LOCK = 23,
    LED_IP_TALK = 24,
    LED_HDBASE_PRJ = 33,
    LED_ELE_LOCK = 34,
    LED_SEC_DISP_PC = 35,
    LED_SEC_DISP_VDP = 36,
    LED_SEC_DISP_LAPTOP = 37,
    LED_CNT_SHORT_PRESS = 38,
    LED_CNT_TRB_CNT = 39,
    LED_CNT_TRB_PC = 40,
    LED_CNT_TRB_PRJ = 41,
    LED_CNT_TRB_AUD = 42,
    LED_REC_PWR_ON = 49,
    LED_REC_PWR_OFF = 50,
    LED_ONLY_AUDIO_AMP = 51,
    LED_SAME_DISP = 52,
    LED_COMMON_CLASS = 53,
    LED_SMART_CLASS = 54,
    LED_CLASS_OVER = 55,
} ePanelLeds;

// Sets one LED and sends it to the panel. Not built yet: does nothing.
void CntCtrlSetLed(int led, uint8_t status);

// RF heartbeat to the panel, every tick. Not built yet: does nothing.
void RfDevHbTimerProc();
