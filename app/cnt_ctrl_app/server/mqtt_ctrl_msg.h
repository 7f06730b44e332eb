// Control messages of the server ("primative" kinds on the control topic and
// the local link): the control record, its parser and its handler, and the
// one kind of the common command topic.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/server/local_ctrl_msg.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "app/cnt_ctrl_app/store/transparent_cmd.h"
#include "lib/records/records.h"

struct json_object;

typedef enum : uint32_t {
    eTMQTT_DEV_CTRL_TYPE_MIN = 0,
    eTMQTT_DEV_CTRL_TYPE_DEV_ST_CTRL = 1,
    eTMQTT_DEV_CTRL_TYPE_CHNNL_SWITCH = 2,
    eTMQTT_DEV_CTRL_TYPE_VOL_CTRL = 3,
    eTMQTT_DEV_CTRL_TYPE_IC_AUTH_RESULT = 4,
    eTMQTT_DEV_CTRL_TYPE_GET_STATUS = 5,
    eTMQTT_DEV_CTRL_TYPE_RF_CONFIG = 6,
    eTMQTT_DEV_CTRL_TYPE_BRD_CTRL = 7,
    eTMQTT_DEV_CTRL_TYPE_IP_CALL_CMD = 8,
    eTMQTT_DEV_CTRL_TYPE_QRCODE_INFO = 9,
    eTMQTT_DEV_CTRL_TYPE_RF_DEV_CTRL = 10,
    eTMQTT_DEV_CTRL_TYPE_BASE_INFO_REQ = 11,
    eTMQTT_DEV_CTRL_TYPE_DEV_UPGRADE = 12,
    eTMQTT_DEV_CTRL_TYPE_LOGO_PIC_UPGRADE = 13,
    eTMQTT_DEV_CTRL_TYPE_CLEAR_TROUBLE = 14,
    eTMQTT_DEV_CTRL_TYPE_IP_ADDR_CFG = 15,
    eTMQTT_DEV_CTRL_TYPE_GET_DEV_CONFIG = 16,
    eTMQTT_DEV_CTRL_TYPE_GET_RF_CONFIG = 17,
    eTMQTT_DEV_CTRL_TYPE_RECORD_CTRL_CMD = 18,
    eTMQTT_DEV_CTRL_TYPE_TELNET_CTRL = 19,
    eTMQTT_DEV_CTRL_TYPE_SERIAL_TRANSPARENT_TRANSMISSION_CMD = 20,
    eTMQTT_DEV_CTRL_TYPE_GET_IC_SYNC_VALUE_CONFIG = 21,
    eTMQTT_DEV_CTRL_TYPE_ELE_CLOCK_MODE_CTRL = 22,
    eTMQTT_DEV_CTRL_TYPE_HUAWEI_SCREEN_CTRL_CMD = 23,
    eTMQTT_DEV_CTRL_TYPE_MAGNETIC_LOCK_CTRL = 24,
    eTMQTT_DEV_CTRL_TYPE_RESET_PASSWORD = 25,
    eTMQTT_DEV_CTRL_TYPE_REPORT_AUX_DEV = 26,
    eTMQTT_DEV_CTRL_TYPE_WEB_LOGIN_REQ = 27,
} eMqttDevCtrlType;

// Broadcast actions of "BroadcastCtrl".
enum : uint8_t {
    eMQTT_SRV_BRD_ACT_TYPE_START = 1,
    eMQTT_SRV_BRD_ACT_TYPE_STOP = 2,
    eMQTT_SRV_BRD_ACT_TYPE_PAUSE = 3,
    eMQTT_SRV_BRD_ACT_TYPE_RESUME = 4,
};

typedef enum : uint32_t {
    eTARVO_PROTOCOL_VER_0 = 0,
    eTARVO_PROTOCOL_VER_1 = 1,
    eTARVO_PROTOCOL_VER_2 = 2,
    eTARVO_PROTOCOL_VER_3 = 3,
} eTarvoProtocolVer;

struct tMqttDevStCtrl {
    uint16_t stCmdMask;
    uint8_t inhibitVal;
    uint8_t cntPwrAct;
    uint8_t pcPwrAct;
    uint8_t prj1PwrAct;
    uint8_t prj2PwrAct;
    uint8_t shieldPwrAct;
    uint8_t eleClockPwrAct;
    uint8_t speakerAct;
    uint32_t classOverDelay;
};

struct tMqttDevChnnlCtrl {
    uint16_t chnCmdMask;
    uint8_t prevChnnl;
    uint8_t prjChnnl;
};

struct tMqttDevVolCtrl {
    uint16_t volCmdMask;
    uint8_t mainVol;
    uint8_t mainMute;
    uint8_t micVol;
    uint8_t micMute;
    uint8_t brdVol;
    uint8_t brdMute;
    int8_t mainVolIncdec;
    int8_t micVolIncdec;
};

struct tMqttDevIcAuthResult {
    uint8_t result;
    uint8_t authType;
    char authInfo[128];
    char userIdInfo[128];
};

struct tDevBrdCtrl {
    uint8_t brdBitMask;
    uint8_t actType;
    uint16_t brdType;
    uint16_t sessId;
    char taskName[128];  // GB2312
    char url[256];
};

struct tDevIpTalkCtrl {
    uint8_t bitMask;
    uint8_t action;
    uint16_t port;
    char peerIp[20];
};

struct tDevQrcode {
    char info[128];
};

struct tRfDevCtrl {
    uint32_t idMask;  // bit i: device i has a command
    uint8_t cmd[32];
};

struct tMqttDevUpgrade {
    char upgradeInfo[256];
};

struct tMqttDevClearTrouble {
    uint32_t trouble;
};

struct tDevConfig {
    int32_t configType;
};

struct tDevRecordCtrl {
    uint8_t action;
};

struct tTelnetCtrl {
    uint8_t cmd;
};

struct tEleClockModeCtrl {
    tEleClockMode eleClockMode;
    uint8_t cmdNum;
};
static_assert(sizeof(tEleClockModeCtrl) == 44, "tEleClockModeCtrl");

typedef enum : uint32_t {
    eHUAWEI_SCREEN_CMD_TYPE_CLOSE = 0,
    eHUAWEI_SCREEN_CMD_TYPE_OPEN = 1,
    eHUAWEI_SCREEN_CMD_TYPE_SWITCH_CHNL = 2,
} eHuaWeiScreenCmdType;

typedef enum : uint32_t {
    eHUAWEI_SCREEN_INPUT_TYPE_OPS = 0,
    eHUAWEI_SCREEN_INPUT_TYPE_ANDROID = 1,
    eHUAWEI_SCREEN_INPUT_TYPE_HDMI1 = 2,
} eHuaWeiScreenInputType;

struct tDevHuaWeiScrCtrl {
    uint8_t scrId;
    eHuaWeiScreenCmdType cmd;
    eHuaWeiScreenInputType cnnl;
};

struct tMagneticLockCtrl {
    uint8_t action;
};

struct tResetPasswdCtrl {
    uint8_t password[255];
};

// Cleared to zero before every parse.
struct tMqttDevCtrlCmd {
    eMqttDevCtrlType cmdType;
    union {
        tMqttDevStCtrl devStCtrl;
        tMqttDevChnnlCtrl chnnlCtrl;
        tMqttDevVolCtrl devVolCtrl;
        tMqttDevIcAuthResult icAuthResult;
        tDevBrdCtrl brdCtrlInfo;
        tDevIpTalkCtrl ipTalkCmd;
        tDevQrcode qrCode;
        tRfDevCtrl rfCtrl;
        tMqttDevUpgrade devUpgradeInfo;
        tMqttLogoPicUpgrade logoPicUpgradeInfo;
        tMqttDevClearTrouble trbClear;
        tDevConfig devGetConfig;
        tDevRecordCtrl recordCmd;
        tTelnetCtrl telnetCmd;
        tTransparentTransmissionCmd serialTransCmd;
        tEleClockModeCtrl eleClockModeCmd;
        tDevHuaWeiScrCtrl huaweiScrCmd;
        tMagneticLockCtrl magneticLockCmd;
        tResetPasswdCtrl restPasswdData;
        aux_dev_info_Typedef AuxDevInfoCfg;
        // The local-only kinds of the open-API service.
        tNfcDetectCtrl nfcDetectData;
        troubles_info_Typedef troublesData;
        tUserFeedback userFeedback;
        tDevNotifyAction notifyAction;
        tScreenCtrl screenCtrl;
    } cmd;
};

// Fills the record from a control message. 0 when it names a known kind and
// holds the keys that kind requires; -1 otherwise (nothing to carry out).
int ParseSrvDevCtrlMsg(const char* dataP, tMqttDevCtrlCmd* devCtrlCmdP);
// The same for a message already parsed (null: -1).
int ParseSrvDevCtrlObj(json_object* obj, tMqttDevCtrlCmd* devCtrlCmdP);
// Carries out a parsed record: manager messages, reports or an upgrade. 0.
int procSrvToDevCtrlCmd(tMqttDevCtrlCmd devCtrlCmd);

// The common command topic: 0 for "TimeReSynchronization", else -1.
int ParseSrvDevCommCmdJson(const char* dataP);
int ParseSrvDevCommCmdObj(json_object* obj);
// Does nothing. 0.
int procSrvToDevCommCommandCmd();
