// The manager message: record, source and type codes, and the posting functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "app/cnt_ctrl_app/store/state_types.h"
#include "app/cnt_ctrl_app/store/transparent_cmd.h"
#include "platform/vos/vos.h"

// Sending module of a manager message.
typedef enum {
    eMSG_SRC_TYPE_NET = 0,
    eMSG_SRC_TYPE_KEY = 1,
    eMSG_SRC_TYPE_GPIO = 2,
    eMSG_SRC_TYPE_TIMER = 3,
    eMSG_SRC_TYPE_BRD = 4,
    eMSG_SRC_TYPE_SERIAL = 5,
    eMSG_SRC_TYPE_IC_READER = 6,
    eMSG_SRC_TYPE_RECORDER = 7,
    eMSG_SRC_TYPE_REC_DEV = 8,
    eMSG_SRC_TYPE_CHARGE = 9,
    eMSG_SRC_TYPE_MGMT = 10,
    eMSG_SRC_TYPE_MQTT = 11,
    eMSG_SRC_TYPE_NTP = 12,
    eMSG_SRC_TYPE_FACE_AI = 13,
    eMSG_SRC_TYPE_LOCAL_SERVER = 14,
} eMsgSrcType;

// Manager message types; 1..139 are dispatched, 0 and 140 and above are refused.
typedef enum {
    eSVC_MSG_TYPE_MIN = 0,
    eSVC_MSG_TYPE_PWR_ON = 1,
    eSVC_MSG_TYPE_PWR_OFF = 2,
    eSVC_MSG_TYPE_OPEN_PRJ = 3,
    eSVC_MSG_TYPE_CLOSE_PRJ = 4,
    eSVC_MSG_TYPE_VGA_PRJ_SELECT = 5,
    eSVC_MSG_TYPE_VGA_MON_SWITCH = 6,
    eSVC_MSG_TYPE_MIC_SET_ON = 7,
    eSVC_MSG_TYPE_MIC_SET_OFF = 8,
    eSVC_MSG_TYPE_AUDIO_MUTE_ON = 9,
    eSVC_MSG_TYPE_AUDIO_MUTE_OFF = 10,
    eSVC_MSG_TYPE_AUDIO_VOL_SET = 11,
    eSVC_MSG_TYPE_MIC_VOL_SET = 12,
    eSVC_MSG_TYPE_SCR_SCROLL_UP_START = 13,
    eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START = 14,
    eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED = 15,
    eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS = 16,
    eSVC_MSG_TYPE_BRDCST_ON = 17,
    eSVC_MSG_TYPE_BRDCST_OFF = 18,
    eSVC_MSG_TYPE_EXTEND_PWR_ON = 19,
    eSVC_MSG_TYPE_EXTEND_PWR_OFF = 20,
    eSVC_MSG_TYPE_RESET_PRJ_TIME = 21,
    eSVC_MSG_TYPE_PRJ_LAMP_ON = 22,
    eSVC_MSG_TYPE_PRJ_LAMP_OFF = 23,
    eSVC_MSG_TYPE_KEY_EVENT = 24,
    eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS_TIMER = 25,
    eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VGA = 26,
    eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO = 27,
    eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_OPEN = 28,
    eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_CLOSE = 29,
    eSVC_MSG_TYPE_CLEAR_TROUBLE = 30,
    eSVC_MSG_TYPE_WATCHDOG_TIME = 31,
    eSVC_MSG_TYPE_MIC_CTRL = 32,
    eSVC_MSG_TYPE_DGT_BRD_START = 33,
    eSVC_MSG_TYPE_DGT_BRD_STOP = 34,
    eSVC_MSG_TYPE_START_DECOER = 35,
    eSVC_MSG_TYPE_AC_CONTROL = 36,
    eSVC_MSG_TYPE_ADJUST_BRD_GAIN = 37,
    eSVC_MSG_TYPE_SYS_ENABLE = 38,
    eSVC_MSG_TYPE_SYS_DISABLE = 39,
    eSVC_MSG_TYPE_SYS_OFFLINE = 40,
    eSVC_MSG_TYPE_BRD_DECODE_STOP = 41,
    eSVC_MSG_TYPE_OFFLINE_SCHEDULE_UPDATE = 42,
    eSVC_MSG_TYPE_RF_DEV_CTRL = 43,
    eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET = 44,
    eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET = 45,
    eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT = 46,
    eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT = 47,
    eSVC_MSG_TYPE_CNT_PWR_ST_REPORT = 48,
    eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE = 49,
    eSVC_MSG_TYPE_IP_RESET = 50,
    eSVC_MSG_TYPE_ALL_IN_PC_KEY_PRESS = 51,
    eSVC_MSG_TYPE_ALL_IN_PC_KEY_RELEASE = 52,
    eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH = 53,
    eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW = 54,
    eSVC_MSG_TYPE_IC_READER_DATA = 55,
    eSVC_MSG_TYPE_IC_AUTH_RESULT = 56,
    eSVC_MSG_TYPE_LOCAL_AC_ACT = 57,
    eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT = 58,
    eSVC_MSG_TYPE_USER_FEEDBACK_ACT = 59,
    eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST = 60,
    eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST = 61,
    eSVC_MSG_TYPE_IP_TALK_REQ_RESULT = 62,
    eSVC_MSG_TYPE_IP_TALK_CALL_ON_REQ = 63,
    eSVC_MSG_TYPE_IP_TALK_CALL_OFF_REQ = 64,
    eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD = 65,
    eSVC_MSG_TYPE_IC_DATA_FROM_SERVER = 66,
    eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST = 67,
    eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST = 68,
    eSVC_MSG_TYPE_HDMI_HPD_EVENT = 70,
    eSVC_MSG_TYPE_RTC_TIME_SET = 71,
    eSVC_MSG_TYPE_IP_RESET_TEST = 72,
    eSVC_MSG_TYPE_SYS_ONLINE = 73,
    eSVC_MSG_TYPE_LINK_PC_ONLINE = 74,
    eSVC_MSG_TYPE_LINK_PC_OFFLINE = 75,
    eSVC_MSG_TYPE_LINK_PC_CFG = 76,
    eSVC_MSG_TYPE_OPEN_HDBT_PRJ = 77,
    eSVC_MSG_TYPE_CLOSE_HDBT_PRJ = 78,
    eSVC_MSG_TYPE_PC_PWR_CTRL = 79,
    eSVC_MSG_TYPE_ELE_LOCK = 80,
    eSVC_MSG_TYPE_SEC_DISP_SELECT = 81,
    eSVC_MSG_TYPE_SET_INFO_CMD = 82,
    eSVC_MSG_TYPE_HDBT_PRJ_ST_REPORT = 83,
    eSVC_MSG_TYPE_SET_QRCODE = 84,
    eSVC_MSG_TYPE_SET_SYS_ADV_CFG = 85,
    eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG = 86,
    eSVC_MSG_TYPE_SET_SYS_CFG = 87,
    eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST = 88,
    eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT = 89,
    eSVC_MSG_TYPE_CLEAR_TRB_CMD = 90,
    eSVC_MSG_TYPE_REC_DEV_ST_REPORT = 91,
    eSVC_MSG_TYPE_REC_DEV_PANEL_REQ = 92,
    eSVC_MSG_TYPE_SET_THRD_REC_CFG = 93,
    eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT = 94,
    eSVC_MSG_TYPE_SRV_SET_COMM_CFG = 95,
    eSVC_MSG_TYPE_SRV_GET_COMM_CFG = 96,
    eNTP_MSG_TYPE_TIME_SYNC_FAIL_INFO = 97,
    eSVC_MSG_TYPE_ONLY_AUDIO_AMP_ON = 98,
    eSVC_MSG_TYPE_ONLY_AUDIO_AMP_OFF = 99,
    eSVC_MSG_TYPE_CLASS_TYPE_CFG = 100,
    eSVC_MSG_TYPE_MULTI_SCN_SWITCH = 101,
    eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ = 102,
    eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT = 103,
    eSVC_MSG_TYPE_SMART_CLASS_SYS_PWR_ON = 104,
    eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ = 105,
    eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG = 106,
    eSVC_MSG_TYPE_LOGO_PIC_UPGRADE = 107,
    eSVC_MSG_TYPE_SET_ENV_PARA_CFG = 108,
    eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG = 109,
    eSVC_MSG_TYPE_POWER_INTERFACE_CFG = 110,
    eSVC_MSG_TYPE_OPEN_SHIELD_PWR = 111,
    eSVC_MSG_TYPE_CLOSE_SHIELD_PWR = 112,
    eSVC_MSG_TYPE_ELE_CLOCK_ON = 113,
    eSVC_MSG_TYPE_ELE_CLOCK_OFF = 114,
    eSVC_MSG_TYPE_RECORD_CTRL = 115,
    eSVC_MSG_TYPE_SET_RF_LINK_CFG = 116,
    eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT = 117,
    eSVC_MSG_TYPE_TELNET_CTRL = 118,
    eSVC_MSG_TYPE_FORCE_CONNECT_SNIFFER = 119,
    eSVC_MSG_TYPE_SET_VLAN_CFG = 120,
    eSVC_MSG_TYPE_SRV_GET_IOT_CFG = 121,
    eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD = 122,
    eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE = 123,
    eSVC_MSG_TYPE_SRV_IC_DATA_CFG = 124,
    eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE = 125,
    eSVC_MSG_TYPE_SRV_OPEN_API_ACCOUNT_CFG = 126,
    eSVC_MSG_TYPE_OPEN_HUAWEI_SCREEN = 127,
    eSVC_MSG_TYPE_CLOSE_HUAWEI_SCREEN = 128,
    eSVC_MSG_TYPE_HUAWEI_SCREEN_SWITCH_CHNL = 129,
    eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG = 130,
    eSVC_MSG_TYPE_SET_CHANN_NAME_CFG = 131,
    eSVC_MSG_TYPE_GET_CHANN_NAME_CFG = 132,
    eSVC_MSG_TYPE_RESET_PASSWORD = 133,
    eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG = 134,
    eSVC_MSG_TYPE_SET_5G_MIC_CFG = 135,
    eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG = 136,
    eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP = 137,
    eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN = 138,
    eSVC_MSG_TYPE_WEB_LOGIN_REQ = 139,
    eSVC_MSG_TYPE_MAX = 140,
} eSvcMsgType;

// Message types of the panel upgrade task (LAN services), posted by the
// panel link and the tick.
typedef enum {
    ePANEL_UPGRADE_MSG_TIMEOUT = 0,
    ePANEL_UPGRADE_MSG_P2P_XCONN_INFO = 1,
    ePANEL_UPGRADE_MSG_P2P_DATA_INFO = 2,
    ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION = 3,
    ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION = 4,
    ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE = 5,
} ePanel_Upgrade_Msg;

// One heap block: the header, then `length` payload bytes right behind
// ndResponse (not aligned: read multi-byte values byte-wise).
#pragma pack(push, 1)
typedef struct {
    uint16_t msgSrc;
    uint16_t msgType;
    uint32_t length;
    uint8_t ndResponse;
    uint8_t data[];
} tSvcMsg;
#pragma pack(pop)
static_assert(sizeof(tSvcMsg) == 9, "manager message header is 9 bytes");

// The manager queue; VOS_INVALID_QID until the manager module has started.
extern std::atomic<tVosQid> CntrCtrlQid;

// Allocates a zeroed message with room for `length` payload bytes; NULL when
// out of memory. Free with FreeSvcMsg.
tSvcMsg* AllocSvcMsg(uint16_t src, uint16_t type, uint32_t length);
void FreeSvcMsg(tSvcMsg* msg);

// Posts to the manager queue. 0 when queued (the manager then owns and frees
// the message); -1 when the queue does not exist yet or the post fails (the
// caller still owns it). Prints nothing.
int SendMsgToCntCtrlMgmr(tSvcMsg* msg);

// ---- Payload records ----------------------------------------------------------
// One record per manager message that carries data, shared by the poster and
// the handler. Packed; plain integers are little-endian (the board's order),
// tBe16/tBe32 hold a value high byte first.
#pragma pack(push, 1)
struct tBe16 {
    uint8_t b[2];
    uint16_t get() const { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
    void set(uint16_t v)
    {
        b[0] = static_cast<uint8_t>(v >> 8);
        b[1] = static_cast<uint8_t>(v);
    }
};
struct tBe32 {
    uint8_t b[4];
    uint32_t get() const
    {
        return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
               static_cast<uint32_t>(b[2]) << 8 | b[3];
    }
    void set(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
};

// One value byte: inputs, volumes, switches, actions, ids (types 5, 11, 12,
// 21, 32, 37, 44, 45, 79, 80, 81, 89, 115, 118, 119, 127, 128, 137, 138).
struct tSvcByteMsg {
    uint8_t value;
};

// Pulse counts (47, 48) and the IP-reset key test (72).
struct tSvcCountMsg {
    tBe32 value;
};

// RTC_TIME_SET (71): seconds since 1970.
struct tSvcRtcTimeMsg {
    int32_t seconds;
};

// SET_INFO_CMD (82).
struct tSvcSetInfoMsg {
    tBe32 kind;
    tBe32 item;
    tBe32 value;
};

// CLEAR_TRB_CMD (90): the trouble bits to clear.
struct tSvcTroubleClearMsg {
    tBe32 troubles;
};

// HDBT_PRJ_ST_REPORT (83): the whole panel payload of the HDBaseT receiver.
struct tSvcHdbtPrjStMsg {
    uint8_t n;
    uint8_t cmd;
    uint8_t kind;
    uint8_t lamp;
    uint8_t resv1;
    tBe16 powerIdx;
    tBe32 period;
    uint8_t resv2[4];
    tBe32 power;
};

// HUAWEI_SCREEN_SWITCH_CHNL (129): screen (0 all), command, input channel.
struct tSvcHuaweiScreenChnlMsg {
    uint8_t scrId;
    uint8_t cmd;
    uint8_t chnl;
};

// USER_FEEDBACK_ACT (59): the four feedback bytes as the panel sends them.
struct tSvcUserFeedbackMsg {
    uint8_t bytes[4];
};

// DEV_CTRL_EXT_ACT (58): key kind, RF id, command.
struct tSvcDevCtrlExtMsg {
    uint8_t type;
    uint8_t rfId;
    uint8_t action;
};

// RF_DEV_STATUS_UPDATE (49) and RF_DEV_PWR_ST_REPORT (46): the channel and
// the S status bytes the panel reported (1 + S bytes are posted).
struct tSvcRfDevStatusMsg {
    uint8_t channel;
    uint8_t status[255];
};

// RF_DEV_PWR_ST_REPORT (46): the head of a tSvcRfDevStatusMsg as the panel
// link posts it (status bytes 2..7: report index, period, power value).
struct tSvcRfDevPwrReportMsg {
    uint8_t channel;
    uint8_t resv[2];
    tBe16 idx;
    tBe16 period;
    tBe16 value;
};

// DGT_BRD_START (33). addr is the address as a number (first octet on top).
struct tSvcDgtBrdStartMsg {
    uint16_t sessionId;
    uint32_t addr;
    uint16_t port;
    uint8_t sessionType;
    uint8_t streamType;  // bit 7: forced
    char taskName[128];
};

// DGT_BRD_STOP (34).
struct tSvcDgtBrdStopMsg {
    uint16_t sessionId;
};

// IC_AUTH_RESULT (56): without a card or user id only the first 33 bytes
// (up to `back`) are posted.
struct tSvcIcAuthResultMsg {
    char front[31];  // card id (type 1) or user id (type 3)
    uint8_t authType;
    uint8_t result;
    char back[32];
};
constexpr uint32_t SVC_IC_AUTH_RESULT_SHORT_LEN = 33;

// IP_TALK_REQ_RESULT (62).
struct tSvcIpTalkReqMsg {
    uint8_t action;
    tBe32 peer;
    tBe16 port;
};

// WIRELESS_MIC_ONLINE_ST (88): online flag, record count n, then n records
// (2 + 5n bytes are posted; n is 1 or 2 when records follow).
struct tSvcWirelessMicRecord {
    tBe32 micId;
    uint8_t charge;
};
struct tSvcWirelessMicMsg {
    uint8_t online;
    uint8_t count;
    tSvcWirelessMicRecord mic[2];
};
constexpr uint32_t SVC_WIRELESS_MIC_HEAD_LEN = 2;

// The ids and charge counts of a charging-stand report.
struct tSvcStandIds {
    tBe32 stubId;
    tBe32 micAId;
    tBe32 micACount;
    tBe32 micBId;
    tBe32 micBCount;
};

// CHARGE_STUB_ST_REPORT (94), the panel-wired stand: flags (bit 0/1 a
// microphone in slot A/B, bit 2/3 slot A/B occupied); fields past the posted
// length read 0.
struct tSvcChargeStubMsg {
    uint8_t flags;
    uint8_t chargeA;
    uint8_t chargeB;
    tSvcStandIds ids;
};

// 5G_CHARGE_STUB_ST_REPORT (117): 24 bytes at least; the stand state and the
// feedback-suppression switch are optional.
struct tSvc5gChargeStubMsg {
    uint8_t slotA;
    uint8_t slotB;
    uint8_t chargeA;
    uint8_t chargeB;
    tSvcStandIds ids;
    uint8_t stubSt;
    uint8_t ffpEnable;
};
constexpr uint32_t SVC_5G_CHARGE_STUB_MIN_LEN = 24;

// REPORT_AUX_DEV_CFG (134): aux_dev_info_Typedef (state_aux_dev.h).

// RF_DEV_CTRL (43): one command byte per RF channel.
struct tSvcRfDevCtrlMsg {
    uint8_t cmd[32];
};

// SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD (122) and
// GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE (123): tTransparentTransmissionCmd.

// LOGO_PIC_UPGRADE (107).
struct tSvcLogoUpgradeMsg {
    char info[256];
    uint32_t syncVal;
    uint32_t type;
};

// RESET_PASSWORD (133): the new web password, zero-terminated; empty restores
// the default.
struct tSvcResetPasswdMsg {
    char password[255];
};

// SET_ELE_CLOCK_MODE (125).
struct tSvcEleClockModeMsg {
    tEleClockMode mode;
    uint8_t cmdNum;
    uint8_t resv[3];
};

// FACE_AI_USER_AUTH_REQ (102): the user id and its terminating zero (that
// many bytes are posted).
struct tSvcFaceAiUserReqMsg {
    char userId[128];
};

// FACE_AI_USER_ST_REPORT (103): request 0 (the face user is gone, 1 byte
// posted) or 1 (take-over by userId, 32 bytes posted).
struct tSvcFaceAiStReportMsg {
    uint8_t req;
    char userId[31];
};
#pragma pack(pop)

static_assert(sizeof(tSvcCountMsg) == 4 && sizeof(tSvcRtcTimeMsg) == 4 && sizeof(tSvcSetInfoMsg) == 12 &&
                  sizeof(tSvcTroubleClearMsg) == 4 && sizeof(tSvcUserFeedbackMsg) == 4 &&
                  sizeof(tSvcDevCtrlExtMsg) == 3 && sizeof(tSvcHuaweiScreenChnlMsg) == 3 &&
                  sizeof(tSvcDgtBrdStopMsg) == 2,
              "manager message records");
static_assert(sizeof(tSvcHdbtPrjStMsg) == 19 && offsetof(tSvcHdbtPrjStMsg, powerIdx) == 5 &&
                  offsetof(tSvcHdbtPrjStMsg, period) == 7 && offsetof(tSvcHdbtPrjStMsg, power) == 15,
              "the HDBaseT receiver's status payload");
static_assert(sizeof(tSvcDgtBrdStartMsg) == 138 && offsetof(tSvcDgtBrdStartMsg, addr) == 2 &&
                  offsetof(tSvcDgtBrdStartMsg, port) == 6 && offsetof(tSvcDgtBrdStartMsg, taskName) == 10,
              "broadcast start request");
static_assert(sizeof(tSvcIcAuthResultMsg) == 65 && offsetof(tSvcIcAuthResultMsg, back) == SVC_IC_AUTH_RESULT_SHORT_LEN,
              "authentication result");
static_assert(sizeof(tSvcIpTalkReqMsg) == 7 && sizeof(tSvcRfDevCtrlMsg) == 32 && sizeof(tSvcRfDevStatusMsg) == 256,
              "intercom and RF control");
static_assert(sizeof(tSvcWirelessMicMsg) == 12 && offsetof(tSvcWirelessMicMsg, mic) == SVC_WIRELESS_MIC_HEAD_LEN &&
                  sizeof(tSvcStandIds) == 20 && sizeof(tSvcChargeStubMsg) == 23 &&
                  offsetof(tSvcChargeStubMsg, ids) == 3 && sizeof(tSvc5gChargeStubMsg) == 26 &&
                  offsetof(tSvc5gChargeStubMsg, ids) == 4 &&
                  offsetof(tSvc5gChargeStubMsg, stubSt) == SVC_5G_CHARGE_STUB_MIN_LEN,
              "microphone and charging-stand reports");
static_assert(sizeof(tSvcRfDevPwrReportMsg) == 9 && offsetof(tSvcRfDevPwrReportMsg, idx) == 3 &&
                  offsetof(tSvcRfDevPwrReportMsg, period) == 5 && offsetof(tSvcRfDevPwrReportMsg, value) == 7 &&
                  offsetof(tSvcRfDevStatusMsg, status) + 2 == offsetof(tSvcRfDevPwrReportMsg, idx),
              "RF power report");
static_assert(sizeof(tSvcResetPasswdMsg) == 255, "web password reset");
static_assert(sizeof(tSvcLogoUpgradeMsg) == 264 && offsetof(tSvcLogoUpgradeMsg, syncVal) == 256,
              "logo upgrade request");
static_assert(offsetof(tTransparentTransmissionCmd, len) == 5 && offsetof(tTransparentTransmissionCmd, cmd) == 9,
              "serial pass-through command (122)");
static_assert(sizeof(tEleClockMode) == 40 && offsetof(tEleClockMode, time) == 32 && offsetof(tEleClockMode, mode) == 36,
              "electric-clock mode");
static_assert(sizeof(tSvcFaceAiUserReqMsg) == 128 && sizeof(tSvcFaceAiStReportMsg) == 32 &&
                  offsetof(tSvcFaceAiStReportMsg, userId) == 1,
              "face-AI requests");
static_assert(sizeof(tSvcEleClockModeMsg) == 44 && offsetof(tSvcEleClockModeMsg, cmdNum) == 40,
              "electric-clock mode command");

// The record of a message whose length the dispatch table (or the handler)
// has checked against sizeof(T).
template <typename T>
T SvcMsgRecord(const tSvcMsg* msg)
{
    static_assert(std::is_trivially_copyable<T>::value, "a record is plain bytes");
    T rec;
    memcpy(&rec, msg->data, sizeof rec);
    return rec;
}

// The record of a message that may carry fewer bytes than sizeof(T): the
// fields past its length read 0.
template <typename T>
T SvcMsgRecordPrefix(const tSvcMsg* msg)
{
    static_assert(std::is_trivially_copyable<T>::value, "a record is plain bytes");
    T rec;
    memset(&rec, 0, sizeof rec);
    memcpy(&rec, msg->data, msg->length < sizeof rec ? msg->length : sizeof rec);
    return rec;
}

// Posting functions of the modules: copy the payload into a new message and
// post it; on failure print the error and free the message. 0 or -1.
int SendIcDataToMgrCtrl(uint16_t type, const void* data, uint32_t length);
int SendNfcDetectDataToMgrCtrl(uint16_t src, uint16_t type, const void* data, uint32_t length);
int SendBntMsg(uint16_t type, const void* data, uint32_t length);
int SendGpioMsg(uint16_t type);
int SendPwrReportMsg(uint16_t type, uint32_t value);
int SendCtrlMsg(uint16_t type, const void* data, uint32_t length);
int SendBrdGinMsg(uint16_t type, const void* data, uint32_t length);
int sendMsgToMgmt(uint16_t type, const void* data, uint32_t length);
int sendMsgToMgmr(uint16_t type, uint16_t src, const void* data, uint32_t length);
int SendMsgToMainCtrlMgmt(uint16_t type, const void* data, uint32_t length);

// Posts one record from src; 0 or -1 as above.
template <typename T>
int PostSvcRecord(uint16_t src, uint16_t type, const T& rec, uint32_t length = sizeof(T))
{
    static_assert(std::is_trivially_copyable<T>::value, "a record is plain bytes");
    return sendMsgToMgmr(type, src, &rec, length < sizeof(T) ? length : sizeof(T));
}
