// Server messages as they arrive over MQTT: the first byte picks the path,
// the rest is the payload. Control messages are parsed and carried out
// (posting to the manager queue), the others go through the topic routing,
// the token check and the server-state reader.
#include <cstdlib>
#include <string>

#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/server/mqtt_session.h"
#include "app/cnt_ctrl_app/server/msg_token.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"

namespace {

const char* const kTopics[] = {
    "/protocol/server/state",        "/tarvo/device/control/2800000001/x",
    "/tarvo/device/common/config/x", "/tarvo/device/config/2800000001/x",
    "/tarvo/device/common/command",
};

void drain()
{
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) return;
        FreeSvcMsg(static_cast<tSvcMsg*>(m));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    static const char kSecrets[] = "md5_salt=TESTSALT12345\n";
    fuzz_write_file("/opt/smp86xx/config/secrets", reinterpret_cast<const uint8_t*>(kSecrets), sizeof kSecrets - 1);
    VosInit();
    central_ctrl_init_sys_state();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    uint8_t path = in.byte();
    std::string payload(reinterpret_cast<const char*>(in.rest()), in.left());
    if (path % 2 == 0) {
        tMqttDevCtrlCmd cmd;
        if (ParseSrvDevCtrlMsg(payload.c_str(), &cmd) == 0) {
            // The reboot command only waits and logs an action.
            bool reboot = cmd.cmdType == eTMQTT_DEV_CTRL_TYPE_DEV_ST_CTRL && (cmd.cmd.devStCtrl.stCmdMask & 0x02) &&
                          cmd.cmd.devStCtrl.cntPwrAct == 3;
            if (!reboot) procSrvToDevCtrlCmd(cmd);
        }
    } else {
        const char* topic = kTopics[(path / 2) % (sizeof kTopics / sizeof kTopics[0])];
        AssertMsgToken(topic, payload.c_str());
        procRcvMessage(topic, 0, payload.c_str());
        ParseSrvDevCommCmdJson(payload.c_str());
    }
    drain();
    return 0;
}
