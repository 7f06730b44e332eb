// Panel keys: key code to key function, the key handler and its hold and
// repeat timers.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "platform/vos/vos.h"

// The panel's key code.
typedef enum {
    KEY_NULL = 0,
    KEY_VAL_1 = 1,
    KEY_VAL_54 = 54,
    KEY_VAL_MAX = 55,
} eKeyCode;

// The key function of a key code.
typedef enum {
    PANEL_KEY_TYPE_SCRN_UP = 0,
    PANEL_KEY_TYPE_VIDEO = 1,
    PANEL_KEY_TYPE_CNT_PWR = 2,
    PANEL_KEY_TYPE_PRJ_PWR = 3,
    PANEL_KEY_TYPE_BRDCST = 4,
    PANEL_KEY_TYPE_SCRN_DOWN = 5,
    PANEL_KEY_TYPE_VOL_UP = 6,
    PANEL_KEY_TYPE_VOL_DOWN = 7,
    PANEL_KEY_TYPE_MUTE = 8,
    PANEL_KEY_TYPE_MIC_AUDIO = 9,
    PANEL_KEY_TYPE_PC = 10,
    PANEL_KEY_TYPE_MON = 11,
    PANEL_KEY_TYPE_VDP = 12,
    PANEL_KEY_TYPE_LAPTOP = 13,
    PANEL_KEY_TYPE_REC_START = 14,
    PANEL_KEY_TYPE_REC_PAUSE = 15,
    PANEL_KEY_TYPE_REC_STOP = 16,
    PANEL_KEY_TYPE_REC_VGA_LOCK = 17,
    PANEL_KEY_TYPE_REC_CLOCK = 18,
    PANEL_KEY_TYPE_REC_INTERACTIVE = 19,
    PANEL_KEY_TYPE_REC_AUX_STREAM = 20,
    PANEL_KEY_TYPE_ALL_IN_ONE_PC_PWR = 21,
    PANEL_KEY_TYPE_ALL_IN_ONE_PC_DOOR_LOCK = 22,
    PANEL_KEY_TYPE_IP_TALK = 23,
    PANEL_KEY_TYPE_LOCAL_AC1_CTRL = 24,
    PANEL_KEY_TYPE_LOCAL_AC2_CTRL = 25,
    PANEL_KEY_TYPE_LOCAL_AC3_CTRL = 26,
    PANEL_KEY_TYPE_LOCAL_AC4_CTRL = 27,
    PANEL_KEY_TYPE_LOCAL_AC5_CTRL = 28,
    PANEL_KEY_TYPE_LOCAL_AC6_CTRL = 29,
    PANEL_KEY_TYPE_LOCAL_AC7_CTRL = 30,
    PANEL_KEY_TYPE_LOCAL_AC8_CTRL = 31,
    PANEL_KEY_TYPE_RF_CTRL = 32,
    PANEL_KEY_TYPE_MIC_VOL_UP = 33,
    PANEL_KEY_TYPE_MIC_VOL_DOWN = 34,
    PANEL_KEY_TYPE_HDBASE_PRJ = 35,
    PANEL_KEY_TYPE_ELE_LOCK = 36,
    PANEL_KEY_TYPE_SEC_DISP_PC = 37,
    PANEL_KEY_TYPE_SEC_DISP_VDP = 38,
    PANEL_KEY_TYPE_SEC_DISP_LAPTOP = 39,
    PANEL_KEY_TYPE_CNT_TRB_CNT = 40,
    PANEL_KEY_TYPE_CNT_TRB_PC = 41,
    PANEL_KEY_TYPE_CNT_TRB_PRJ = 42,
    PANEL_KEY_TYPE_CNT_TRB_AUD = 43,
    PANEL_KEY_TYPE_LOCAL_AC9_CTRL = 44,
    PANEL_KEY_TYPE_LOCAL_AC10_CTRL = 45,
    PANEL_KEY_TYPE_LOCAL_AC11_CTRL = 46,
    PANEL_KEY_TYPE_LOCAL_AC12_CTRL = 47,
    PANEL_KEY_TYPE_LOCAL_AC13_CTRL = 48,
    PANEL_KEY_TYPE_LOCAL_AC14_CTRL = 49,
    PANEL_KEY_TYPE_REC_PWR_ON = 50,
    PANEL_KEY_TYPE_REC_PWR_OFF = 51,
    PANEL_KEY_TYPE_ONLY_AUDIO_AMP = 52,
    PANEL_KEY_TYPE_MULT_SCN_DISP_ACT = 53,
    PANEL_KEY_TYPE_COMMON_CLASS_PWR = 54,
    PANEL_KEY_TYPE_SMART_CLASS_PWR = 55,
    PANEL_KEY_TYPE_CLASS_OVER_PWR = 56,
    PANEL_KEY_TYPE_ATTEND_CLASS_PWR = 57,
    PANEL_KEY_TYPE_MAX = 58,
} ePanelKeyType;

// The key function of a key code on a board of type board (-1: none);
// screenKeys: keys 23 and 24 move the screen (a panel without LCD with the
// vx61 screen control on). Needs nothing of the running program.
int PanelKeyTypeOf(uint32_t code, eCntArchType board, bool screenKeys);
// A key function's short name ("power", "volume up"); "" when out of range.
const char* PanelKeyTypeName(ePanelKeyType type);

// The key function of a key code on this board and panel; false when the
// code has none (or keyTypeP is null).
eOsBool GetKeyTypeFromPanelKeyVal(uint32_t keyVal, ePanelKeyType* keyTypeP);
// RF channel of a local air-conditioner key: AC1..AC8 give 2..9, AC9..AC14
// give 10..15, anything else 0.
uint8_t GetRfDevIdFromLocalAcKeyType(ePanelKeyType keyType);

// One key event: status true for a press.
void RcvCommandProc(uint32_t bnt_code, eOsBool status);
// A key report of the panel (command 0x81): tracks the key held down, so a
// press of a second key releases the first and a release of a key that is
// not held is dropped. Serialised with RcvCommandProc.
void PanelKeyReport(uint8_t code, eOsBool pressed);
// The key held down (0 = none).
uint8_t PanelCurrentKey();

// Posts eSVC_MSG_TYPE_PC_PWR_CTRL with the one data byte cmd; 0 or -1.
int sendPcCtrlMsgToMgmt(uint8_t cmd);

// Timer callbacks; arg points at the std::atomic<uint32_t> that holds the
// timer's argument. Run on the timer task. 0, or -1 when the post failed.
int32_t PowerCtrlTimerProc(void* arg);
int32_t PrjPowerCtrlTimerProc(void* arg);
int32_t PcCtrlTimerProc(void* arg);
int32_t VolCtrlTimerProc(void* arg);
int32_t MicVolCtrlTimerProc(void* arg);
int32_t CntBeforeAndAfterClasstimerProc(void* arg);

// Stops the key timer and clears the key state (start-up and tests).
void PanelKeysReset();
