// Bytes received on the local link, through the frame assembler and the
// parser cascade: no crash, and whatever is posted to the manager comes from
// the server link or the local link, a card text at most 255 bytes.
// Input: one control byte (read size 1 to 256), then the received stream.
#include <cstdlib>

#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"

namespace {

void check_posted()
{
    void* m = nullptr;
    while (VosRxQueue(CntrCtrlQid, VOS_RX_NO_WAIT, 0, &m) == eOD_RET_SUCCESS) {
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        if (msg->msgSrc != eMSG_SRC_TYPE_MQTT && msg->msgSrc != eMSG_SRC_TYPE_LOCAL_SERVER) std::abort();
        if (msg->msgSrc == eMSG_SRC_TYPE_LOCAL_SERVER && msg->length > 255) std::abort();
        FreeSvcMsg(msg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(400, 8, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const size_t chunk = static_cast<size_t>(in.byte()) + 1;
    LocalServerRxReset();
    while (in.left() > 0) {
        size_t got = 0;
        const uint8_t* p = in.take(chunk, &got);
        LocalServerRxBytes(p, static_cast<uint32_t>(got));
    }
    check_posted();
    return 0;
}
