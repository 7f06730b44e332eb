// Microphone, charging-stand, intercom and auxiliary-device messages of
// arbitrary bytes through the manager's dispatcher. Input: one byte choosing
// the type, then the payload. The calls that leave the manager do nothing.
#include <cstring>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"

namespace {

const uint16_t kTypes[] = {
    eSVC_MSG_TYPE_IP_TALK_REQ_RESULT,       eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT,
    eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG,
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

tMgmrProcs quiet_procs()
{
    tMgmrProcs p = mgmr_real_procs();
    p.PubDeviceAllStateToServer = [] {};
    p.CntCtrlSetLed = [](int, uint8_t) {};
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t choice = in.byte();
    cnt_mgmr().procs = quiet_procs();
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_KEY, kTypes[choice % kTypeCount], static_cast<uint32_t>(in.left()));
    if (msg == nullptr) return 0;
    if (in.left() != 0) memcpy(msg->data, in.rest(), in.left());
    CntCtrlRcvMsgProc(msg);
    FreeSvcMsg(msg);
    return 0;
}
