// What the equipment on the RS485 line answers a transparent-serial command:
// reads of varying size gathered by the receiver, a second of silence posting
// the answer, the manager's handler and the server's response message. Every
// posted answer holds the bytes read since the last silence (at most 256)
// under the last command's id and index, and the message carries them as
// upper-case hexadecimal (at most 255 bytes). Input: the command's id and
// four bytes of its index, then records [length][bytes]: length 0 is a second
// of silence, bit 7 of the length repeats the read three times.
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/server/srv_requests.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"

namespace {

std::vector<uint8_t> g_expect;

void check_message(const tTransparentTransmissionCmd& rsp)
{
    json_object* msg = GenTransparentTransmissionResponseJson(&rsp);
    if (msg == nullptr) std::abort();
    json_object* hex = nullptr;
    if (!json_object_object_get_ex(msg, "msg", &hex)) std::abort();
    const size_t n = rsp.len < TT_MSG_MAX_BYTES ? rsp.len : TT_MSG_MAX_BYTES;
    static const char HEX[] = "0123456789ABCDEF";
    std::string want;
    for (size_t i = 0; i < n; ++i) {
        want += HEX[rsp.cmd[i] >> 4];
        want += HEX[rsp.cmd[i] & 15];
    }
    if (want != json_object_get_string(hex)) std::abort();
    json_object_put(msg);
}

void handle_posted(uint8_t id, uint32_t index)
{
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) return;
        tSvcMsg* msg = static_cast<tSvcMsg*>(m);
        if (msg->msgType != eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE ||
            msg->length != sizeof(tTransparentTransmissionCmd)) {
            std::abort();
        }
        const tTransparentTransmissionCmd rsp = SvcMsgRecord<tTransparentTransmissionCmd>(msg);
        const size_t n = g_expect.size() < TRANSPARENT_CMD_MAX ? g_expect.size() : TRANSPARENT_CMD_MAX;
        if (rsp.id != id || rsp.resIndex != index || rsp.len != n || memcmp(rsp.cmd, g_expect.data(), n) != 0) {
            std::abort();
        }
        g_expect.clear();
        check_message(rsp);
        CntCtrlRcvMsgProc(msg);
        FreeSvcMsg(msg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    tTransparentTransmissionCmd cmd = {};
    cmd.id = in.byte();
    for (int i = 0; i < 4; ++i) cmd.resIndex = cmd.resIndex << 8 | in.byte();
    SetTransparentTransmissionCmd(&cmd);
    tMgmrProcs p = mgmr_real_procs();
    p.PubDeviceAllStateToServer = [] {};
    cnt_mgmr().procs = p;
    g_expect.clear();
    while (in.left() > 0) {
        const uint8_t len = in.byte();
        if (len == 0) {
            TransparentTransmissionQuiet();
        } else {
            // A real read brings at most 256 bytes; the gathering may see
            // more in all.
            size_t got = 0;
            const uint8_t* bytes = in.take(len & 0x7F, &got);
            for (int rep = (len & 0x80) != 0 ? 3 : 1; rep > 0; --rep) {
                TransparentTransmissionGather(bytes, static_cast<uint32_t>(got));
                g_expect.insert(g_expect.end(), bytes, bytes + got);
            }
        }
        handle_posted(cmd.id, cmd.resIndex);
    }
    TransparentTransmissionQuiet();
    handle_posted(cmd.id, cmd.resIndex);
    return 0;
}
