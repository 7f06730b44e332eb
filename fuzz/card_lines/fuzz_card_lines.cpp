// Bytes typed by the console card reader: pieces of varying size through the
// line assembler; every line it posts must be 1..30 bytes without a line end,
// and goes on to the manager's card handler and the local card list. Input:
// one byte choosing the piece sizes, then the reader's bytes. The room stays
// disabled and offline, and the calls that leave the manager do nothing.
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/ic_auth.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/mgmr_ic_reader.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"
#include "platform/vos/vos.h"

namespace {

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

// Each posted line: checked, then handled as the manager task would.
int handle_posted()
{
    int n = 0;
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) return n;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        if (msg->msgType != eSVC_MSG_TYPE_IC_READER_DATA || msg->length < 1 || msg->length > MGMR_IC_LINE_MAX ||
            memchr(msg->data, '\r', msg->length) != nullptr || memchr(msg->data, '\n', msg->length) != nullptr) {
            std::abort();
        }
        proc_srv_ic_id_local_auth(msg->data, msg->length);
        CntCtrlRcvMsgProc(msg);
        FreeSvcMsg(msg);
        ++n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    // A local list of three cards: 258, 1234567890 and 4294967295.
    const uint8_t list[] = {0xFF, 0xFF, 0xFF, 0xFF, 3,    0,    0,    0,    0x02, 0x01,
                            0,    0,    0xD2, 0x02, 0x96, 0x49, 0xFF, 0xFF, 0xFF, 0xFF};
    fuzz_write_file(REC_PATH_IC_DATA, list, sizeof list);
    central_ctrl_init_sys_state();
    central_ctrl_set_sys_enable_stat(0);
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    uint32_t pattern = in.byte() * 2654435761u;
    cnt_mgmr().procs = quiet_procs();
    tIcLineBuf line{};
    while (in.left() > 0) {
        pattern = pattern * 1103515245u + 12345u;
        size_t got = 0;
        const uint8_t* piece = in.take(1 + (pattern >> 16) % 64, &got);
        const int posted = ic_reader_feed(&line, piece, got);
        if (line.len > MGMR_IC_LINE_MAX || handle_posted() != posted) std::abort();
    }
    return 0;
}
