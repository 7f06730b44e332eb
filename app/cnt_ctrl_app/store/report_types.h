// What the publishers report: the mask of the partial device-state message and
// the local-link notifications. Shared by the modules that ask for a report and
// the server link that sends it.
#pragma once

#include <cstdint>

// Report mask of the partial device-state message.
typedef enum : uint32_t {
    eDEV_ST_REP_TYPE_MIN = 0,
    eDEV_ST_REP_TYPE_SYS_PWR = 0x1,
    eDEV_ST_REP_TYPE_PRJ_PWR = 0x2,
    eDEV_ST_REP_TYPE_LAMP_ST = 0x4,
    eDEV_ST_REP_TYPE_EXT_PWR_ST = 0x8,
    eDEV_ST_REP_TYPE_INPUT_CHNNL = 0x10,
    eDEV_ST_REP_TYPE_MAIN_AUDIO = 0x20,
    eDEV_ST_REP_TYPE_MIC_AUDIO = 0x40,
    eDEV_ST_REP_TYPE_TRB_REP = 0x80,
    eDEV_ST_REP_TYPE_IP_CALL_ST = 0x100,
    eDEV_ST_REP_TYPE_AUTH_INFO = 0x200,
    eDEV_ST_REP_TYPE_RF_DEV_ST = 0x400,
    eDEV_ST_REP_TYPE_PC_ST = 0x800,
    eDEV_ST_REP_TYPE_BRD_ST = 0x1000,
    eDEV_ST_REP_TYPE_ERR_CODE = 0x2000,
    eDEV_ST_REP_TYPE_ENV_PARA = 0x4000,
    eDEV_ST_REP_TYPE_CHARGE_STUB_ST = 0x8000,
    eDEV_ST_REP_TYPE_MICPHONE_ST = 0x10000,
    eDEV_ST_REP_TYPE_SHIELD_ST = 0x20000,
    eDEV_ST_REP_TYPE_ELE_CLOCK_ST = 0x40000,
    eDEV_ST_REP_TYPE_RECORD_ST = 0x80000,
    eDEV_ST_REP_TYPE_ALL = 0xFFFFFFFF,
} eDEV_ST_REP_TYPE;

typedef enum {
    eNOTIFY_REPORT_TYPE_SYS_POWER_OFF_DELAY = 1,
    eNOTIFY_REPORT_TYPE_CHARGE_STATION_NOT_POSITION_REMINDER = 4,
    eNOTIFY_REPORT_TYPE_SYS_IC_CARD_AUTH_RESULT = 6,
} eNotifyReportType;

// One notification: a time value, a cancel flag (either may be absent) and a
// text.
struct tDevNotifyReport {
    uint8_t type;
    uint32_t* timeValueP;
    uint8_t* cancelFlagP;
    char text[255];
};

// The users' ratings of projector, audio, PC and controller.
struct tUserFeedback {
    uint8_t prjValue;
    uint8_t audValue;
    uint8_t pcValue;
    uint8_t centValue;
};

// What "SyncValueReport" carries: whether every value follows, and the sync
// value of the stored open-API account.
struct tSyncValueInfo {
    uint8_t all;
    uint32_t openAPIAccount;
};
