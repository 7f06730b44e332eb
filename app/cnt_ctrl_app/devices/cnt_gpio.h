// GPIO inputs and outputs by name, the board type and the input poll task.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

typedef enum {
    eGPIO_OUT_TYPE_PROJ_VGA_OUT_CTRL = 0,
    eGPIO_OUT_TYPE_PROJ_VGA_SEL_0 = 1,
    eGPIO_OUT_TYPE_PROJ_VGA_SEL_1 = 2,
    eGPIO_OUT_TYPE_MON_VGA_OUT_CTRL = 3,
    eGPIO_OUT_TYPE_MON_VGA_SEL_0 = 4,
    eGPIO_OUT_TYPE_MON_VGA_SEL_1 = 5,
    eGPIO_OUT_TYPE_I2C_CS0 = 6,
    eGPIO_OUT_TYPE_I2C_CS1 = 7,
    eGPIO_OUT_TYPE_PROJ_PWR = 8,
    eGPIO_OUT_TYPE_SCR_UP = 9,
    eGPIO_OUT_TYPE_SCR_DOWN = 10,
    eGPIO_OUT_TYPE_EXT_DEV_PWR0 = 11,
    eGPIO_OUT_TYPE_EXT_PC_PWR = 11,
    eGPIO_OUT_TYPE_EXT_DEV_PWR1 = 12,
    eGPIO_OUT_TYPE_EXT_LCD_PWR = 12,
    eGPIO_OUT_TYPE_SYSTEM_RUN_LED = 13,
    eGPIO_OUT_TYPE_DOOR_LOCK = 14,
    eGPIO_OUT_TYPE_MA = 14,
    eGPIO_OUT_TYPE_PA = 15,
    eGPIO_OUT_TYPE_BRDCST = 16,
    eGPIO_OUT_TYPE_ELE_LOCK = 17,
    eGPIO_OUT_TYPE_MON_LCD = 17,
    eGPIO_INOUT_TYPE_BRDCST = 18,
    eGPIO_INOUT_TYPE_PRJ_F0 = 19,
    eGPIO_INOUT_TYPE_LOCK = 20,
    eGPIO_INOUT_TYPE_CNT_CF = 21,
    eGPIO_INOUT_TYPE_CNT_F0 = 22,
    eGPIO_INOUT_TYPE_PRJ_CF = 23,
    eGPIO_INOUT_TYPE_IP_RESET = 24,
    eGPIO_INOUT_TYPE_HW_VER_0 = 25,
    eGPIO_INOUT_TYPE_HW_VER_1 = 26,
    eGPIO_INOUT_TYPE_HW_VER_2 = 27,
    eGPIO_INOUT_TYPE_HW_VER_3 = 28,
    eGPIO_INOUT_TYPE_PC_PWR_ST = 29,
    eGPIO_INOUT_TYPE_LOCK_NEW_HW = 30,
    eGPIO_INOUT_TYPE_EXT_AUDIO = 31,
} eGpioType;

typedef enum {
    eVGA_Ctrl_TYPE_PROJECT = 0,
    eVGA_Ctrl_TYPE_MONITOR = 1,
} eVgaCtrlType;

typedef enum {
    eCTRL_OUTPUT_DISABLE = 0,
    eCTRL_OUTPUT_ENABLE = 1,
} eCtrlOutputType;

typedef enum {
    PT2314_CHIP_NONE = 0,
    PT2314_CHIP_A = 1,
    PT2314_CHIP_B = 2,
} ePt2314Chip;

int GetCntCtrlGpioValue(int gpioType, int* valueP);
int SetCntGpioOut(int outType, int cmd);
eOsBool AllinPcIsOpen();

// Input types are ePrjInputType values.
void CntPrjUartOutSelect(eOsBool action);
void CntMonVagInputSelect(int inputType);
void CntPrjVgaInputSelect(int inputType);
void CntGpioVgaOutCtrl(int outType, int ctrlType);
void CntSelectAudioChip(int chip);
void gpio_set_all_in_pc_pwr(int status);
void gpio_set_extend_dev(int dev, int status);
void gpio_scrn_scroll_up();
void gpio_scrn_scroll_down();
void gpio_scrn_scroll_stop();

// Reads the version inputs; the version, or 0 when they cannot be read.
uint8_t CntReadBoardVersion();

// ---- Input poll --------------------------------------------------------------
// Debounce of one input: see CntGpioDebounce.
typedef struct {
    int raw;
    uint32_t count;
    int accepted;
} tGpioDebounce;

// Feeds one poll's level; 1 when a new level is accepted (on the (T+2)-th
// consecutive poll showing it), else 0.
int CntGpioDebounce(tGpioDebounce* d, int level, uint32_t threshold);

typedef struct {
    int level;
    uint32_t edges;
} tGpioPulseCounter;

// Everything the input task keeps from poll to poll.
typedef struct {
    uint32_t timeCnt;
    tGpioDebounce brdcst;
    tGpioDebounce lock;
    tGpioDebounce prjLamp;
    tGpioDebounce ipReset;
    tGpioDebounce extAudio;
    tGpioDebounce pcAudio;
    tGpioPulseCounter pwrPulse;
    tGpioPulseCounter cntPulse;
    int curPrjType;
    uint32_t lamp_count;
    eOsBool ipResetTest;
} tGpioPollState;

// What a poll needs of the settings and the runtime state.
typedef struct {
    eOsBool sysReady;
    uint32_t brdcstOffDelay;  // seconds
} tGpioPollEnv;

void CntGpioPollStateInit(tGpioPollState* st);
// One 10 ms poll of the input task.
void CntGpioInputPoll(tGpioPollState* st, const tGpioPollEnv* env);
