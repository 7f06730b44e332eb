// Control kinds that only the open-API service sends over the local link: a
// card read at a terminal, trouble reports, user ratings, the answer to a
// notification and a projection-screen command.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/report_types.h"

typedef enum : uint32_t {
    eLOCAL_SERVER_CTRL_TYPE_NFC_DETECT_CTRL = 0,
    eLOCAL_SERVER_CTRL_TYPE_REPORT_TROUBLES = 1,
    eLOCAL_SERVER_CTRL_TYPE_REPORT_USER_FEEDBACK = 2,
    eLOCAL_SERVER_CTRL_TYPE_NOTIFY_ACTION = 3,
    eLOCAL_SERVER_CTRL_TYPE_SCREEN_CTRL = 4,
} eLocalServerCtrlType;

struct tNfcDetectCtrl {
    uint8_t authType;
    uint8_t icCard[255];  // zero-terminated text
};

struct troubles_info_Typedef {
    uint8_t stCmdMask;  // bit i: trouble i reported (system, pc, audio, projector, big screen, lecture table)
    uint8_t system;
    uint8_t pc;
    uint8_t audio;
    uint8_t projector;
    uint8_t bigScreen;
    uint8_t lectureTable;
};

struct tDevNotifyAction {
    uint8_t type;
    uint8_t action;
};

struct tScreenCtrl {
    uint8_t id;
    uint8_t action;
};

struct tMqttDevCtrlCmd;
struct json_object;

// Fills the control record from a local-only kind. 0 when accepted, -1
// otherwise (null arguments, not JSON, no or another kind, "NfcDetect" without
// "type").
int ParseLocalServerCtrlMsg(const char* dataP, tMqttDevCtrlCmd* devCtrlCmdP);
// The same for a message already parsed (null: -1).
int ParseLocalServerCtrlObj(json_object* obj, tMqttDevCtrlCmd* devCtrlCmdP);
// Posts the manager messages of a parsed local kind. Returns 0.
int procLocalServerToDevCtrlCmd(tMqttDevCtrlCmd devCtrlCmd);
