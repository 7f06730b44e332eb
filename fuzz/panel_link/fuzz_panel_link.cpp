// Bytes from the control panel: the frame assembler fed in pieces of varying
// size, every frame handed to process_msg, the key timers moved on between
// pieces. Input: one byte choosing the piece sizes, then the serial bytes.
//
// Each piece goes through the link's own receive path (PanelLinkFeed) and
// through a second assembler of the same kind whose frames reach process_msg
// as heap copies of their exact length, so a read past a frame is caught.
#include <atomic>
#include <cstdlib>
#include <vector>

#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "lib/frame_codec/frame_codec.h"
#include "platform/vos/vos.h"
#include "platform/vos/vos_internal.h"

namespace {

std::atomic<uint32_t> g_now{1000};
uint8_t g_frameBuf[PANEL_PAYLOAD_MAX + 1];
tFrameDecoder g_decoder;

uint32_t fuzz_clock()
{
    return g_now.load();
}

void drain(tVosQid qid)
{
    for (;;) {
        tOdMsg m = nullptr;
        if (VosRxQueue(qid, VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) return;
        FreeSvcMsg(static_cast<tSvcMsg*>(m));
    }
}

void drain_all()
{
    drain(CntrCtrlQid.load());
    drain(PanelUpgradeQid.load());
}

// The frames of a piece, each as a copy of exactly its length.
void feed_exact(const uint8_t* data, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        if (!FrameDecoderPut(&g_decoder, data[i])) continue;
        std::vector<uint8_t> frame(g_decoder.buf, g_decoder.buf + g_decoder.len);
        frame.shrink_to_fit();
        process_msg(frame.empty() ? nullptr : frame.data(), static_cast<uint32_t>(frame.size()));
        FrameDecoderReset(&g_decoder);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    fuzz_write_device_id();
    central_ctrl_init_sys_state();
    // Key timers run on passes of our clock, without the timer task.
    if (VosTimerTaskInit() != 0) std::abort();
    os_timer_set_clock(fuzz_clock);
    tVosQid qid = VOS_INVALID_QID;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    CntrCtrlQid = qid;
    if (VosNewQueue(100, 0, &qid) != eOD_RET_SUCCESS) std::abort();
    PanelUpgradeQid = qid;
    CntCtrlInitLedState();
    central_ctrl_set_sys_enable_stat(1);
    sys_state_set_sys_ready_state(eOS_TRUE);
    FrameDecoderInit(&g_decoder, g_frameBuf, sizeof g_frameBuf, FRAME_ESC_PANEL, FRAME_OVF_RESTART);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    // Piece sizes 1..16 in a pattern the first byte picks; a piece of 0 is a
    // pause of 50 ms for the key timers.
    uint32_t pattern = in.byte() * 2654435761u;
    os_timer_start();
    while (in.left() > 0) {
        pattern = pattern * 1103515245u + 12345u;
        size_t want = (pattern >> 16) % 17;
        if (want == 0) {
            g_now += 50;
            os_timer_pass();
            continue;
        }
        size_t got = 0;
        const uint8_t* piece = in.take(want, &got);
        PanelLinkFeed(piece, static_cast<int>(got));
        feed_exact(piece, got);
        drain_all();
    }
    for (int i = 0; i < 4; ++i) {
        g_now += 1000;
        os_timer_pass();
    }
    PanelKeysReset();
    PanelLinkReset();
    FrameDecoderReset(&g_decoder);
    drain_all();
    return 0;
}
