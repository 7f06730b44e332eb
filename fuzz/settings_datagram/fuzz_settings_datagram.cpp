// One settings datagram of arbitrary bytes through the receiver: a record is
// posted to the manager or stored only whole, byte for byte, and nothing else
// happens. Input: the datagram (type byte, then the record).
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/lan/settings_rx.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "lib/records/record_file.h"
#include "lib/records/records.h"

namespace {

// Takes the one posted message, if any; aborts on a second one.
tSvcMsg* take_posted()
{
    void* m = nullptr;
    if (VosRxQueue(CntrCtrlQid, 1, 0, &m) != eOD_RET_SUCCESS) return nullptr;
    void* extra = nullptr;
    if (VosRxQueue(CntrCtrlQid, 1, 0, &extra) == eOD_RET_SUCCESS) std::abort();
    return static_cast<tSvcMsg*>(m);
}

void check_stored(const char* path, const uint8_t* rec)
{
    uint8_t got[sizeof(cnt_projector_cfg)];
    if (record_file_read(path, got, sizeof got) != static_cast<long>(sizeof got)) std::abort();
    if (memcmp(got, rec, sizeof got) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(400, 8, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    settings_rx_set_pause([](unsigned) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_remove_file(REC_PATH_FIRST_PRJ);
    fuzz_remove_file(REC_PATH_HDBT_PRJ);
    const eCgiInfoResult r = ProcessCgiInfo(data, static_cast<uint32_t>(size));
    tSvcMsg* msg = take_posted();
    if ((r == eCGI_INFO_POSTED) != (msg != nullptr)) std::abort();
    if (msg != nullptr) {
        if (msg->msgSrc != eMSG_SRC_TYPE_NET || msg->length == 0 || msg->length > size - 1) std::abort();
        if (memcmp(msg->data, data + 1, msg->length) != 0) std::abort();
        FreeSvcMsg(msg);
    }
    if (r == eCGI_INFO_STORED && data[0] == CNT_CGI_MSG_TYPE_SET_FIRST_PROJECTOR_CFG)
        check_stored(REC_PATH_FIRST_PRJ, data + 1);
    if (r == eCGI_INFO_STORED && data[0] == CNT_CGI_MSG_TYPE_SET_HDBT_CFG) check_stored(REC_PATH_HDBT_PRJ, data + 1);
    if (r != eCGI_INFO_STORED) {
        if (record_file_size(REC_PATH_FIRST_PRJ) >= 0 || record_file_size(REC_PATH_HDBT_PRJ) >= 0) std::abort();
    }
    return 0;
}
