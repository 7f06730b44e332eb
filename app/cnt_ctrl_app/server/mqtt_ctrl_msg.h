// Control messages of the server ("primative" kinds on the control topic and
// the local link): the control record, its parser and its handler, and the
// one kind of the common command topic.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/server/local_ctrl_msg.h"

typedef enum : uint32_t {
    eTMQTT_DEV_CTRL_TYPE_MIN = 0,
} eMqttDevCtrlType;

// Cleared to zero before every parse. The local-link kinds use the members
// below; the server kinds add theirs.
struct tMqttDevCtrlCmd {
    eMqttDevCtrlType cmdType;
    union {
        tNfcDetectCtrl nfcDetectData;
        troubles_info_Typedef troublesData;
        tUserFeedback userFeedback;
        tDevNotifyAction notifyAction;
        tScreenCtrl screenCtrl;
    } cmd;
};

// Fills the record from a control message. 0 when it names a known kind and
// holds the keys that kind requires; -1 otherwise.
int ParseSrvDevCtrlMsg(const char* dataP, tMqttDevCtrlCmd* devCtrlCmdP);
// Carries out a parsed record. 0.
int procSrvToDevCtrlCmd(tMqttDevCtrlCmd devCtrlCmd);

// The common command topic: 0 for "TimeReSynchronization", else -1.
int ParseSrvDevCommCmdJson(const char* dataP);
// Does nothing. 0.
int procSrvToDevCommCommandCmd();
