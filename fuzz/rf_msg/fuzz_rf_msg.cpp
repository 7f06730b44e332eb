// RF messages of arbitrary bytes through the manager's dispatcher: the
// panel's status reports with their extension items, power reports, device
// keys, the server's control bytes and device names. Input: one byte choosing
// the type, then the payload. The room stays disabled, off and offline, the
// calls that leave the manager do nothing, and the device keys that drive the
// projectors, the PC and the class timer are read as link-panel keys.
#include <cstring>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "fuzz/fuzz_support.h"

namespace {

const uint16_t kTypes[] = {
    eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE, eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, eSVC_MSG_TYPE_LOCAL_AC_ACT,
    eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT,     eSVC_MSG_TYPE_RF_DEV_CTRL,          eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD,
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

tMgmrProcs quiet_procs()
{
    tMgmrProcs p = mgmr_real_procs();
    p.PubDeviceAllStateToServer = [] {};
    p.PubDeviceStateUpdateToServer = [](uint32_t) {};
    p.CntCtrlSetLed = [](int, uint8_t) {};
    p.proc_rf_dev_linkage = [](int) {};
    return p;
}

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
    const uint16_t type = kTypes[in.byte() % kTypeCount];
    cnt_mgmr().procs = quiet_procs();
    sys_state_set_sys_power(eOS_FALSE);
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_SERIAL, type, static_cast<uint32_t>(in.left()));
    if (msg == nullptr) return 0;
    if (in.left() != 0) memcpy(msg->data, in.rest(), in.left());
    if (type == eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT && msg->length != 0 && msg->data[0] >= 4 && msg->data[0] <= 7) {
        msg->data[0] = 1;
    }
    CntCtrlRcvMsgProc(msg);
    FreeSvcMsg(msg);
    return 0;
}
