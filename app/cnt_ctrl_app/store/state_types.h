// Value types of the state record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// The value types are 32-bit: a stored number outside the names (from a file
// or a message) converts to the type and back without undefined behaviour.
typedef enum : uint32_t {
    // eAvSrcType has no name for this zero, but the numbers 1 to 4 mean the same sources in both
    // types.
    ePRJ_INPUT_TYPE_NONE = 0,
    ePRJ_INPUT_TYPE_PC = 1,
    ePRJ_INPUT_TYPE_LAPTOP = 2,
    ePRJ_INPUT_TYPE_VDP = 3,
    ePRJ_INPUT_TYPE_VEDIO = 4,  // broadcast video
    ePRJ_INPUT_TYPE_MAINBOARD_VGA = 5,
} ePrjInputType;

typedef enum : uint32_t {
    eAV_SRC_PC = 1,
    eAV_SRC_LAPTOP = 2,
    eAV_SRC_VDP = 3,
    eAV_SRC_BRD_VIDEO = 4,
} eAvSrcType;

typedef enum : uint32_t {
    eAUDIO_TYPE_AUDIO_PC = 1,
    eAUDIO_TYPE_AUDIO_LAPTOP = 2,
    eAUDIO_TYPE_AUDIO_VDP = 3,
    eAUDIO_TYPE_AUDIO_BRDCST = 4,
    // Not zero, as in the projector inputs, but 5, which there means the mainboard VGA. Casting
    // between the two types would mix up these values, and a zeroed field has no name in this
    // type.
    eAUDIO_TYPE_AUDIO_NONE = 5,
} eAudiotType;

typedef enum : uint32_t {
    eSCR_SCROLL_STAT_IDLE = 0,
    eSCR_SCROLL_STAT_UP = 1,
    eSCR_SCROLL_STAT_DOWN = 2,
} eScrScrollStat;

typedef enum : uint32_t {
    eCNT_CTRL_PRJ_PWR_STAT_OFF = 0,
    eCNT_CTRL_PRJ_PWR_STAT_WORKING = 1,
    eCNT_CTRL_PRJ_PWR_STAT_OPENING = 2,
    eCNT_CTRL_PRJ_PWR_STAT_CLOSING = 3,
} eCntCtrlPrjPwrStat;

typedef enum : uint32_t {
    // The PC has two entries here, 0 and 1, so a zeroed field already names a real input and
    // cannot stand for "none".
    eHDMI_INPUT_TYPE_PC_LVDS = 0,
    eHDMI_INPUT_TYPE_PC_HDMI = 1,
    eHDMI_INPUT_TYPE_LAPTOP = 2,
    eHDMI_INPUT_TYPE_VIDEO_BRD = 3,
} eHdmiInputType;

typedef enum : uint32_t {
    eCNT_IP_TALK_ST_IDLE = 0,
    eCNT_IP_TALK_ST_CALL_ON_REQ = 1,
    eCNT_IP_TALK_ST_WORKING = 2,
    eCNT_IP_TALK_ST_CALL_OFF_REQ = 3,
    eCNT_IP_TALK_ST_LISTENER = 4,
} cntIpTalkStatus;

typedef enum : uint32_t {
    // The order is the reverse of the power states, where 0 is OFF: a zeroed record state reads as
    // ON, so set it explicitly at start.
    eCNT_CTRL_RECORD_STAT_ON = 0,
    eCNT_CTRL_RECORD_STAT_OFF = 1,
    eCNT_CTRL_RECORD_STAT_RECORDING = 2,
    eCNT_CTRL_RECORD_STAT_PAUSE = 3,
    eCNT_CTRL_RECORD_STAT_OPENING = 4,
    eCNT_CTRL_RECORD_STAT_CLOSING = 5,
    eCNT_CTRL_RECORD_STAT_OFFLINE = 6,
} eCntCtrlRecordStat;

typedef enum : uint32_t {
    eCNT_CTRL_PC_PWR_STAT_OFF = 0,
    eCNT_CTRL_PC_PWR_STAT_WORKING = 1,
    eCNT_CTRL_PC_PWR_STAT_OPENING = 2,
    eCNT_CTRL_PC_PWR_STAT_CLOSING = 3,
} eCntCtrlPcPwrStat;

typedef enum : uint32_t {
    // Disabled, offline and off are three separate values, and ON is 2, so a nonzero test does not
    // tell whether the clock is on.
    eELE_CLOCK_STATE_DISABLE = 0,
    eELE_CLOCK_STATE_OFFLINE = 1,
    eELE_CLOCK_STATE_ON = 2,
    eELE_CLOCK_STATE_OFF = 3,
} eEleClockState;

// The broadcast session, filled in place by the broadcast procedures.
struct brd_ses_desc {
    uint16_t sessionId;
    uint16_t port;
    uint32_t addr;
    eOsBool Decoder_Run;
    eOsBool Decoder_Started;
    uint8_t SessionType;
    uint8_t StreamType;
    eOsBool isBrdForced;
    // A fixed buffer inside the struct: a name of up to 127 bytes fits with its closing zero.
    char taskName[128];
};

struct tEleClockMode {
    char devId[32];
    uint32_t time;
    uint8_t mode;
    // Fills up the struct after mode: 32 + 4 + 1 + 3 = 40 bytes, a multiple of 4, so no hidden
    // padding follows.
    uint8_t resv[3];
};
