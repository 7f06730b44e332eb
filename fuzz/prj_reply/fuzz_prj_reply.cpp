// The HDBaseT receiver's answers (panel command 0x04) from the panel-command
// dispatcher to the manager's handler, which reads the lamp state and the
// power figures. The projector port and the clock port are written only, so
// the receiver's status is the one projector answer the box reads.
// Input: one byte choosing the projector's power state and whether its lamp
// is on, then the payload bytes after the command. The receiver's projector
// has settings; the calls that leave the manager do nothing.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"

namespace {

tMgmrProcs quiet_procs()
{
    tMgmrProcs p = mgmr_real_procs();
    p.PubDeviceAllStateToServer = [] {};
    p.PubDeviceStateUpdateToServer = [](uint32_t) {};
    p.CntCtrlSetLed = [](int, uint8_t) {};
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    cnt_projector_cfg cfg{};
    strcpy(cfg.projector_type, "DVT");
    save_hdbt_prj_cfg(&cfg);
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t ctl = in.byte();
    cnt_mgmr().procs = quiet_procs();
    sys_state_set_hdbt_project_state(static_cast<eCntCtrlPrjPwrStat>(ctl & 3));
    sys_state_set_hdbt_proj_lamp((ctl & 4) != 0 ? eOS_TRUE : eOS_FALSE);
    sys_state_set_hdbt_prj_trouble((ctl & 8) != 0 ? eOS_TRUE : eOS_FALSE);

    // [N][0x04][bytes]: N is cut to a byte, as the frame's count byte is.
    const size_t n = in.left() > 253 ? 253 : in.left();
    std::vector<uint8_t> pl(n + 2);
    pl[0] = static_cast<uint8_t>(n + 1);
    pl[1] = PANEL_RX_HDBT_PRJ_STATUS;
    if (n != 0) memcpy(pl.data() + 2, in.rest(), n);
    process_msg(pl.data(), static_cast<uint32_t>(pl.size()));
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) break;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        // The whole payload, count and command included.
        if (msg->msgType != eSVC_MSG_TYPE_HDBT_PRJ_ST_REPORT || msg->length != pl.size() ||
            memcmp(msg->data, pl.data(), pl.size()) != 0) {
            std::abort();
        }
        CntCtrlRcvMsgProc(msg);
        FreeSvcMsg(msg);
    }
    // A whole status of kind 1 sets the lamp state (a room without classes).
    const uint8_t* st = pl.data() + 2;
    if (n >= sizeof(tSvcHdbtPrjStMsg) - 2 && st[0] == 1 && sys_cfg_get_class_type() == 0 &&
        sys_state_get_hdbt_proj_lamp() != (st[1] != 0 ? eOS_TRUE : eOS_FALSE)) {
        std::abort();
    }
    return 0;
}
