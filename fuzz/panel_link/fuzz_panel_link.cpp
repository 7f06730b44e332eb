// Bytes from the control panel: the frame assembler fed in pieces of varying
// size, every frame handed to process_msg, the key timers moved on between
// pieces. Input: one byte choosing the piece sizes, then the serial bytes.
#include <atomic>
#include <cstdlib>

#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "fuzz/fuzz_support.h"
#include "platform/vos/vos.h"
#include "platform/vos/vos_internal.h"

namespace
{

std::atomic<uint32_t> g_now{1000};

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
        drain_all();
    }
    for (int i = 0; i < 4; ++i) {
        g_now += 1000;
        os_timer_pass();
    }
    PanelKeysReset();
    PanelLinkReset();
    drain_all();
    return 0;
}
