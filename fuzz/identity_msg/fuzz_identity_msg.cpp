// Identity messages of arbitrary bytes through the manager's dispatcher, and
// local card lists of arbitrary bytes checked against card texts. Input: one
// byte choosing the case, then the payload (or the list file's bytes).
// The room stays disabled and offline, and the calls that leave the manager
// do nothing, so only the readers run.
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/ic_auth.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"

namespace {

const uint16_t kTypes[] = {
    eSVC_MSG_TYPE_IC_READER_DATA, eSVC_MSG_TYPE_IC_AUTH_RESULT,        eSVC_MSG_TYPE_IC_DATA_FROM_SERVER,
    eSVC_MSG_TYPE_SET_QRCODE,     eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ, eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ,
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

const char* const kCards[] = {"258", "0", "4294967295", "4294967296", "12a", "", "00000000001"};

tMgmrProcs quiet_procs()
{
    tMgmrProcs p = mgmr_real_procs();
    p.SendMsgToFaceAiMgmt = [](uint16_t, const void*, uint32_t) { return 0; };
    p.SendIcIdAuthReq = [](const uint8_t*, uint8_t, uint8_t) {};
    p.CntCtrlSendIcAuthResultToPanel = [](uint8_t, uint8_t, uint32_t, const uint8_t*) {};
    p.PubDeviceAllStateToServer = [] {};
    p.CntCtrlSetLed = [](int, uint8_t) {};
    return p;
}

volatile int g_sink;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    central_ctrl_set_sys_enable_stat(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t choice = in.byte();
    if (choice == 0xFF) {
        fuzz_write_file(REC_PATH_IC_DATA, in.rest(), in.left());
        int s = 0;
        for (const char* c : kCards) {
            s += proc_srv_ic_id_local_auth(reinterpret_cast<const uint8_t*>(c), static_cast<uint32_t>(strlen(c)));
        }
        g_sink = s;
        return 0;
    }
    cnt_mgmr().procs = quiet_procs();
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MQTT, kTypes[choice % kTypeCount], static_cast<uint32_t>(in.left()));
    if (msg == nullptr) return 0;
    if (in.left() != 0) memcpy(msg->data, in.rest(), in.left());
    CntCtrlRcvMsgProc(msg);
    FreeSvcMsg(msg);
    return 0;
}
