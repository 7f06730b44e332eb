// PAT and PMT sections through the video plug-in's program choice: a run is
// set up on the framework (PAT PID, demultiplexer playing, one multicast
// session joined in the target's own network namespace), then the input
// feeds sections on the PAT PID or on the PMT PID the run chose, or raw
// transport-stream bytes, between program switches and recoveries.
//
// Input: one option byte (bit 0-1 version filter, bit 2 a configured PMT
// index of 1), then records: a kind byte (0 PAT section, 1 PMT section, 2 raw
// TS, 3 switch to the next program, 4 recovery, 5 end of buffering), a
// length byte and that many bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "app/multi_media_app/tarvovideo_setup.h"
#include "fuzz/fuzz_support.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/net_ns.h"

namespace {

RUA* gRua = nullptr;
const uint8_t* gData = nullptr;
size_t gSize = 0;
int gContext = 0;

void feed(RMLibPlayHandle* h, const uint8_t* p, size_t n)
{
    auto* task = static_cast<DCCDemuxTask*>(h->pDemuxSource->source);
    DCCDemuxTaskSendData(task, p, static_cast<RMuint32>(n));
}

// The section in as many packets as it needs, from the PID's first.
void feed_section(RMLibPlayHandle* h, RMuint16 pid, const uint8_t* sec, size_t n)
{
    uint8_t pkt[188];
    size_t off = 0;
    uint8_t cc = 0;
    do {
        memset(pkt, 0xFF, sizeof pkt);
        pkt[0] = 0x47;
        pkt[1] = static_cast<uint8_t>((off == 0 ? 0x40 : 0) | (pid >> 8 & 0x1F));
        pkt[2] = static_cast<uint8_t>(pid);
        pkt[3] = static_cast<uint8_t>(0x10 | (cc++ & 0x0F));
        size_t at = 4;
        if (off == 0) pkt[at++] = 0;  // pointer field
        size_t take = n - off < 188 - at ? n - off : 188 - at;
        memcpy(pkt + at, sec + off, take);
        off += take;
        feed(h, pkt, sizeof pkt);
    } while (off < n);
}

void play(RMLibPlayHandle* h, FuzzReader& in)
{
    while (in.left() > 0 && tarvo_context(h)->quit_with_error == 0) {
        uint8_t kind = in.byte() % 6;
        size_t n = 0;
        const uint8_t* p = in.take(in.byte(), &n);
        RMlibplay_pid_profile* pmt = get_pid_profile_from_pid_type(h, RMFP_pid_type_pmt);
        switch (kind) {
        case 0:
            feed_section(h, 0, p, n);
            break;
        case 1:
            if (pmt != nullptr) feed_section(h, pmt->pid, p, n);
            break;
        case 2:
            feed(h, p, n);
            break;
        case 3:
            basic_action_switch_program(h, 0);
            break;
        case 4:
            RecoverRmPendStatus(h);
            break;
        default: {
            RMFPPlaybackCommand c = {};
            c.command = RMLibPlay_command_type_EndBuffering;
            process_key(h, &c, 0, 0);
            break;
        }
        }
    }
}

RMstatus plugin_main(RMLibPlayHandle* h)
{
    FuzzReader in(gData, gSize);
    uint8_t options = in.byte();
    h->demux_options.section_filter_based_on_new_version = options & 0x3;
    h->demux_options.pmt_index = (options & 0x4) != 0 ? 1 : 0;
    RMLibPlayBasicActionCallbacks actions = {};
    if (!tarvovideo_alloc_workspaces(h)) return RM_OK;
    tarvovideo_install_actions(h, &actions);
    RMstatus end = RM_OK;
    if (tarvovideo_setup(h, &end)) play(h, in);
    // What the plug-in's own clean-up closes, without its 400 ms wait.
    close_multicast(h);
    close_resources(h);
    tarvovideo_free_workspaces(h);
    return RM_OK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // The session's group is joined on the loopback of a namespace of its own.
    if (!enter_own_net_ns_with_multicast()) {
        fprintf(stderr, "fuzz_tarvovideo_psi: needs its own network namespace (run as root)\n");
        abort();
    }
    fuzz_board_root();
    RUACreateInstance(&gRua, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gRua == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
    media_sdk_sim::reset();
    media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, plugin_main);
    gData = data;
    gSize = size;
    RMFPOptions o;
    RMFPInitOptions(&o);
    o.playback.send_video = true;
    o.playback.send_audio = true;
    o.demux.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
    o.demux.multicast_count = 1;
    snprintf(o.demux.multicast_address[0], sizeof o.demux.multicast_address[0], "%s", "239.10.0.9");
    o.demux.multicast_port[0] = 5004;
    RMFPProfile p = {};
    p.magic = RMmagic("01pf");
    RMFPInitProfile(&p);
    p.pRUA = gRua;
    p.callback_context = &gContext;
    RMFPHandle* fh = nullptr;
    if (RMFPOpenHandle(&p, &fh) != RM_OK) return 0;
    RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
    RMFPMain(fh, nullptr, &type, &o);
    RMFPCloseHandle(fh);
    return 0;
}
