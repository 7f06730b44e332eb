// Panel key LEDs: the stored value of every LED, the wire codes, the LED
// commands, the full refresh, and the RF heartbeat.
#pragma once

#include <atomic>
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
    LED_LOCAL_AC1_CTRL = 25,
    LED_LOCAL_AC2_CTRL = 26,
    LED_LOCAL_AC3_CTRL = 27,
    LED_LOCAL_AC4_CTRL = 28,
    LED_LOCAL_AC5_CTRL = 29,
    LED_LOCAL_AC6_CTRL = 30,
    LED_LOCAL_AC7_CTRL = 31,
    LED_LOCAL_AC8_CTRL = 32,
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
    LED_LOCAL_AC9_CTRL = 43,
    LED_LOCAL_AC10_CTRL = 44,
    LED_LOCAL_AC11_CTRL = 45,
    LED_LOCAL_AC12_CTRL = 46,
    LED_LOCAL_AC13_CTRL = 47,
    LED_LOCAL_AC14_CTRL = 48,
    LED_REC_PWR_ON = 49,
    LED_REC_PWR_OFF = 50,
    LED_ONLY_AUDIO_AMP = 51,
    LED_SAME_DISP = 52,
    LED_COMMON_CLASS = 53,
    LED_SMART_CLASS = 54,
    LED_ATTEND_CLASS = 54,
    LED_CLASS_OVER = 55,
    LED_TYPE_MAX = 55,
} ePanelLeds;

// Wire code of an LED command: LED_VAL_0 .. LED_VAL_53; LED_VAL_MAX means the
// LED has no code on this board and panel.
typedef enum {
    LED_VAL_0 = 0,
    LED_VAL_53 = 53,
    LED_VAL_MAX = 54,
} ePanelLedVal;

// Entries of the LED state table (types 0..LED_TYPE_MAX).
constexpr unsigned PANEL_LED_NUM = LED_TYPE_MAX + 1;
// No LED for an RF channel.
constexpr uint8_t PANEL_LED_INVALID = 255;

// The wire code of an LED type for the current board type and panel, or
// LED_VAL_MAX when it has none.
ePanelLedVal GetLedValFromLedType(int led);

// Sets one LED: stores the value and, in the new protocol, sends panel
// command 0x02. LEDs the board or panel lacks are ignored.
void CntCtrlSetLed(int led, uint8_t status);
// The stored value (0 for an unknown type).
uint8_t CntCtrlGetLed(int led);
// Re-sends every LED from the current room state.
void CntCtrlSetLedState();
// Start values of the table: all 0 but LED_REC_STOP and LED_REC_PWR_OFF (1).
// Nothing is sent.
void CntCtrlInitLedState();
// RF channels 2..9 -> LED_LOCAL_AC1..8, 10..15 -> LED_LOCAL_AC9..14, other
// channels PANEL_LED_INVALID.
uint8_t GetLocalAcLedTypeFromRfId(uint8_t rfId);
// Re-sends the recorder LEDs with their stored values.
void InitRecDevLedState();
// Sets the trouble LEDs from the trouble bits.
void SetCntTrbShotState();

// One RF heartbeat step, once a second: a channel silent for 120 steps goes
// offline. The silence counters are Rf_Dev_Timeout_Num (panel_rx.h).
void RfDevHbTimerProc();
