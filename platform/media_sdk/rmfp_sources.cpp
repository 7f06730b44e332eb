// The decoders, demultiplexer task, closed-caption FIFO and teletext decoder
// the framework hands to a demultiplexing plug-in through its handle's
// profile. One playback at a time: the decoders are single objects; the
// demultiplexer task is opened on the playback's chip instance.
#include <mutex>

#include "platform/media_sdk/demux.h"
#include "platform/media_sdk/demux_receive.h"
#include "platform/media_sdk/rmfp_internal.h"
#include "platform/media_sdk/sdk_internal.h"

namespace {

// Supplies the sources a demultiplexing plug-in asks for through its handle's profile.
// fill_lib_sources notes the handle's chip instance and installs the callbacks, so it must run
// before the plug-in requests anything. Video, SPU, output and closed-caption requests give out
// addresses of static objects, whereas each demultiplexer task is opened on the noted chip
// instance and wrapped in a heap object that its release deletes.
struct Decoder {
    RMLibPlaySource source = {};
    int tag = 0;
};

Decoder gAudio, gVideo, gSpu, gOutput, gCcFifo;

// The object is a template argument because the profile's slots are plain function pointers: each
// instantiation is a separate function bound to one decoder. Repeated calls return the same
// source, and since nothing is allocated, release_decoder has nothing to free.
template <Decoder* D>
RMstatus get_decoder(void*, struct RMLibPlaySource** ppSource)
{
    if (ppSource == nullptr) return RM_FATALINVALIDPOINTER;
    D->source.source = &D->tag;
    *ppSource = &D->source;
    return RM_OK;
}

RMstatus release_decoder(void*, struct RMLibPlaySource* pSource)
{
    return pSource == nullptr ? RM_FATALINVALIDPOINTER : RM_OK;
}

RMstatus no_audio_decoder(void*, struct DCCMultipleAudioSource**, struct RMLibPlayAudioProfile*)
{
    return RM_NOT_IMPLEMENTED;
}

RMstatus release_no_audio_decoder(void*, struct DCCMultipleAudioSource*)
{
    return RM_NOT_IMPLEMENTED;
}

struct DemuxSources {
    std::mutex mutex;
    struct RUA* rua = nullptr;
};
DemuxSources& demux_sources()
{
    static DemuxSources* d = new DemuxSources;
    return *d;
}

RMstatus get_demux_task(void*, struct RMLibPlaySource** ppSource)
{
    if (ppSource == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_get_demux_task");
    RMstatus st = sdk::fault("rmlibplay_get_demux_task");
    if (st != RM_OK) return st;
    DemuxSources& d = demux_sources();
    // Held across the open as well, so the chip instance cannot be replaced by fill_lib_sources
    // halfway through.
    std::lock_guard<std::mutex> lock(d.mutex);
    DCCDemuxTask* task = nullptr;
    st = DCCOpenDemuxTask(d.rua, &task);
    if (st != RM_OK) return st;
    *ppSource = new RMLibPlaySource{task, {}};
    return RM_OK;
}

// The wrapper is deleted even when closing the task fails, so pSource must not be used or released
// again whatever the status.
RMstatus release_demux_task(void*, struct RMLibPlaySource* pSource)
{
    if (pSource == nullptr) return RM_FATALINVALIDPOINTER;
    sdk::trace("rmlibplay_release_demux_task");
    RMstatus st = DCCCloseDemuxTask(static_cast<DCCDemuxTask*>(pSource->source));
    delete pSource;
    return st;
}

}  // namespace

namespace sdk {

RMstatus demux_audio_source(struct RMLibPlaySource** ppSource)
{
    return get_decoder<&gAudio>(nullptr, ppSource);
}

void fill_lib_sources(struct RMLibPlayHandle* h)
{
    {
        DemuxSources& d = demux_sources();
        std::lock_guard<std::mutex> lock(d.mutex);
        // Overwrites the previous playback's instance; later demultiplexer tasks open on this one.
        d.rua = h->pRUA;
    }
    RMLibPlayProfile& p = h->profile;
    // Hand-built handles (tests) get an audio decoder that is never there.
    if (p.rmlibplay_get_audio_decoder == nullptr) p.rmlibplay_get_audio_decoder = no_audio_decoder;
    if (p.rmlibplay_release_audio_decoder == nullptr) p.rmlibplay_release_audio_decoder = release_no_audio_decoder;
    // Filled in before the video source can be handed out, so the plug-in finds the new-picture
    // event in slot 2 of the source it gets.
    gVideo.source.event[2] = {EMHWLIB_MODULE(VideoDecoder, 0), RMVideoDecoderEvent_NewPicture};
    p.rmlibplay_get_video_decoder = get_decoder<&gVideo>;
    p.rmlibplay_get_spu_decoder = get_decoder<&gSpu>;
    p.rmlibplay_get_demux_task = get_demux_task;
    p.rmlibplay_get_demux_output = get_decoder<&gOutput>;
    p.rmlibplay_get_ccfifo = get_decoder<&gCcFifo>;
    p.rmlibplay_release_video_decoder = release_decoder;
    p.rmlibplay_release_spu_decoder = release_decoder;
    p.rmlibplay_release_demux_task = release_demux_task;
    p.rmlibplay_release_demux_output = release_decoder;
    p.rmlibplay_release_ccfifo = release_decoder;
    sdk::fill_teletext(h);
}

}  // namespace sdk
