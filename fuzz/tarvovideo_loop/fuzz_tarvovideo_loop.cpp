// Datagrams of any length and content through the video plug-in's receive
// phase (header check, pre-processing, DMA buffer filling) and its send step
// into the demultiplexer. Input: records of a two-byte length (big-endian,
// up to 2000) and that many datagram bytes; the first 64 records are taken.
//
// The handle and its DMA pool are opened once; each input starts from fresh
// plug-in contexts, a fresh demultiplexer task and a pool with every buffer
// free. The pool's buffers are 4 KiB, so that a few datagrams close one and
// reach the send step.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/multi_media_app/tarvovideo_loop.h"
#include "fuzz/fuzz_support.h"
#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/rmlibplay_run.h"
#include "platform/media_sdk/sdk_sim.h"

namespace {

constexpr RMuint32 kPoolBuffers = 4;
constexpr RMuint32 kPoolLog2Size = 12;
constexpr int kMaxDatagrams = 64;

RUA* gRua = nullptr;
RMLibPlayHandle gHandle = {};
RMLibPlayBasicActionCallbacks gActions = {};
demux_context* gDemux = nullptr;
tarvovideo_context* gTarvo = nullptr;
RUABufferPool* gPool = nullptr;

RMstatus no_command(void*, RMFPPlaybackCommand*, RMuint32)
{
    return RM_PENDING;
}

bool open_once()
{
    if (gPool != nullptr) return true;
    RUACreateInstance(&gRua, 0);
    gHandle.pRUA = gRua;
    gHandle.profile.get_command = no_command;
    media_sdk_sim::fill_lib_sources(&gHandle);
    gHandle.playback_options.dmapool_count = kPoolBuffers;
    gHandle.playback_options.dmapool_log2size = kPoolLog2Size;
    gHandle.demux_options.multicast_count = 1;
    gHandle.pBasicActions = &gActions;
    gDemux = static_cast<demux_context*>(calloc(1, sizeof(demux_context)));
    gTarvo = static_cast<tarvovideo_context*>(calloc(1, sizeof(tarvovideo_context)));
    gHandle.pMainContext = gDemux;
    if (rmlibplay_demux_common_open_demux_task(&gHandle) != RM_OK) return false;
    RMuint32 module = DCCGetDemuxTaskModuleId(static_cast<DCCDemuxTask*>(gHandle.pDemuxSource->source));
    rmlibplay_demux_common_close_demux_task(&gHandle);
    if (RUAOpenPool(gRua, module, kPoolBuffers, kPoolLog2Size, RUA_POOL_DIRECTION_SEND, &gPool) != RM_OK) {
        gPool = nullptr;
        return false;
    }
    gHandle.pDMA = gPool;
    return true;
}

// The state a fresh run starts from, on the handle opened once.
void fresh_run()
{
    memset(gDemux, 0, sizeof *gDemux);
    memset(gTarvo, 0, sizeof *gTarvo);
    gDemux->specific_context = gTarvo;
    gTarvo->multicast_socket = RM_INVALID_SOCKET;
    gTarvo->multicast_bytes_left = 1 << kPoolLog2Size;
    gHandle.waitForFIFOReadyMask = 0;
    gHandle.bufferize_byte_counter = 0;
    gHandle.statistics = {};
    gRmPendNum = 0;
    // The call trace of the simulated SDK would otherwise grow with every input.
    media_sdk_sim::reset();
    tarvovideo_loop_start();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    fuzz_board_root();
    // The plug-in's notices on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!open_once()) std::abort();
    fresh_run();
    if (rmlibplay_demux_common_open_demux_task(&gHandle) != RM_OK) return 0;
    FuzzReader in(data, size);
    static RMuint8 datagram[TARVO_RECV_BUF];
    for (int n = 0; n < kMaxDatagrams && in.left() > 0; ++n) {
        size_t high = in.byte();
        size_t want = (high << 8 | in.byte()) % (TARVO_RECV_BUF + 1);
        size_t got = 0;
        const uint8_t* p = in.take(want, &got);
        memset(datagram, 0, sizeof datagram);
        memcpy(datagram, p, got);
        if (tarvovideo_take_datagram(&gHandle, datagram, static_cast<RMint32>(got)) < 0) break;
        if (gDemux->size_to_send != 0 && !tarvovideo_send_step(&gHandle)) break;
    }
    if (gDemux->buf != nullptr) RUAReleaseBuffer(gPool, gDemux->buf);
    rmlibplay_demux_common_close_demux_task(&gHandle);
    return 0;
}
