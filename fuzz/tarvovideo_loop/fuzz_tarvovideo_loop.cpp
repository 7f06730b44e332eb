// Datagrams of any length and content through the video plug-in's receive
// phase (header check, pre-processing, DMA buffer filling) and its send step
// into the demultiplexer. Input: records of a two-byte length (big-endian,
// up to 2000) and that many datagram bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/multi_media_app/tarvovideo_loop.h"
#include "fuzz/fuzz_support.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_sim.h"

namespace {

RUA* gRua = nullptr;

RMstatus no_command(void*, RMFPPlaybackCommand*, RMuint32)
{
    return RM_PENDING;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    fuzz_board_root();
    RUACreateInstance(&gRua, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gRua == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
    RMLibPlayHandle h = {};
    h.pRUA = gRua;
    h.profile.get_command = no_command;
    media_sdk_sim::fill_lib_sources(&h);
    h.playback_options.dmapool_count = 4;
    h.playback_options.dmapool_log2size = 15;
    h.demux_options.multicast_count = 1;
    RMLibPlayBasicActionCallbacks actions = {};
    h.pBasicActions = &actions;
    auto* dc = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
    auto* t = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
    dc->specific_context = t;
    h.pMainContext = dc;
    t->multicast_socket = RM_INVALID_SOCKET;
    t->multicast_bytes_left = 1 << 15;
    RUABufferPool* pool = nullptr;
    if (rmlibplay_demux_common_open_demux_task(&h) == RM_OK &&
        RUAOpenPool(gRua, DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(h.pDemuxSource->source)), 4, 15,
                    RUA_POOL_DIRECTION_SEND, &pool) == RM_OK) {
        h.pDMA = pool;
        tarvovideo_loop_start();
        FuzzReader in(data, size);
        static RMuint8 datagram[TARVO_RECV_BUF];
        while (in.left() > 0) {
            size_t high = in.byte();
            size_t want = (high << 8 | in.byte()) % (TARVO_RECV_BUF + 1);
            size_t got = 0;
            const uint8_t* p = in.take(want, &got);
            memset(datagram, 0, sizeof datagram);
            memcpy(datagram, p, got);
            if (tarvovideo_take_datagram(&h, datagram, static_cast<RMint32>(got)) < 0) break;
            if (dc->size_to_send != 0 && !tarvovideo_send_step(&h)) break;
        }
        if (dc->buf != nullptr) RUAReleaseBuffer(pool, dc->buf);
        RUAClosePool(pool);
    }
    rmlibplay_demux_common_close_demux_task(&h);
    free(t);
    free(dc);
    return 0;
}
