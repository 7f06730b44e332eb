// Bytes from the charging stand: USB transfers of varying size through the
// stand's frame parser, every frame handed to process_msg as a heap copy of
// its exact length (a read past a frame is caught). Input: one byte choosing
// the transfer sizes (1..64), then the bytes.
#include <cstdlib>
#include <vector>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"

namespace {

eOsBool exact_copy(const uint8_t* p_msg, uint32_t pkg_len)
{
    std::vector<uint8_t> frame(p_msg, p_msg + pkg_len);
    frame.shrink_to_fit();
    return process_msg(frame.data(), pkg_len);
}

void drain(tVosQid qid)
{
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(qid, VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) return;
        FreeSvcMsg(static_cast<tSvcMsg*>(m));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    PanelUpgradeQid = qid;
    CntCtrlInitLedState();
    SetDevMsgProcCallBack(exact_copy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    uint32_t pattern = in.byte() * 2654435761u;
    while (in.left() > 0) {
        pattern = pattern * 1103515245u + 12345u;
        size_t got = 0;
        const uint8_t* piece = in.take(1 + (pattern >> 16) % CHARGE_STUB_XFER_MAX, &got);
        ParseChargeStubChanelMsg(static_cast<uint32_t>(got), piece);
        drain(CntrCtrlQid.load());
        drain(PanelUpgradeQid.load());
    }
    const uint8_t flag = 0x7E;
    ParseChargeStubChanelMsg(1, &flag);  // ends a frame left open
    drain(CntrCtrlQid.load());
    drain(PanelUpgradeQid.load());
    return 0;
}
