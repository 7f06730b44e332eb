// The multiple-audio decoder source: one instance that plays 16-bit stereo
// PCM like a DAC clocked by the STC. Output is worked out lazily from the
// clock at each call: what should have played by now is taken from the
// queue, a buffer starting when the clock reaches its time stamp, and
// silence filling in (counted as underrun) when nothing is queued. Each
// opening that plays anything writes one WAV segment under $BOARD_ROOT/run/.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/media_sdk/audio_dcc.h"
#include "platform/media_sdk/audio_sim.h"
#include "platform/media_sdk/audio_wav.h"
#include "platform/media_sdk/rua.h"
#include "platform/media_sdk/sdk_internal.h"
#include "platform/media_sdk/stc.h"
#include "platform/sys/sys.h"

namespace {

const RMuint32 kFrameBytes = 4;  // two 16-bit channels
// Ticks per second of the time stamps. The clock is read in the same unit, so the two compare
// directly.
const RMuint64 kTicks = 90000;

// One accepted send. offset counts the bytes already played, and the time stamp matters only while
// offset is 0, before the first frame is out.
struct Chunk {
    std::vector<RMuint8> bytes;
    size_t offset = 0;
    bool hasPts = false;
    RMuint64 pts = 0;
};

// A source refers to its segment by index in list. This mutex is the innermost one: it is taken
// while a source's mutex is held, so no source may be locked under it.
struct Segments {
    std::mutex mutex;
    std::vector<media_sdk_sim::AudioSegment> list;
    unsigned next = 1;  // file number, never reused in a process
};

Segments& segments()
{
    static Segments* s = new Segments;
    return *s;
}

}  // namespace

struct DCCMultipleAudioSource;

namespace {

// The open source, found by its decoder module's properties.
struct Current {
    // Taken before the source's own mutex when both are needed. Holding it keeps the source from
    // being deleted, because close must clear the pointer under it first.
    std::mutex mutex;
    DCCMultipleAudioSource* source = nullptr;
};

Current& current()
{
    static Current* c = new Current;
    return *c;
}

}  // namespace

// A decoder without a thread of its own: sends fill the queue, and advance() empties it whenever
// send, pause, stop or a state query comes in. The mutex guards all that changes after opening.
struct DCCMultipleAudioSource {
    std::mutex mutex;
    struct RUA* rua = nullptr;
    struct RMSTC* stc = nullptr;
    RMuint32 rate = 0;
    // Two separate limits on the queue: fifoBytes caps the unplayed bytes, xferCount the number of
    // buffers.
    RMuint32 fifoBytes = 0;
    RMuint32 xferCount = 0;
    std::deque<Chunk> queue;
    size_t queuedBytes = 0;
    RMuint32 state = AudioDecoder_State_Stopped;
    // Output since the first buffer played: its start on the clock and the
    // frames put out.
    bool started = false;
    // In 90 kHz ticks. The next frame belongs at start + out * 90000 / rate, so silence has to
    // count in out just as data does.
    RMuint64 start = 0;
    RMuint64 out = 0;
    // Index into the segment list, -1 while no segment is open.
    int segment = -1;
    sdk::WavWriter wav;
};

namespace {

void note_output(DCCMultipleAudioSource* s, RMuint64 frames, bool underrun)
{
    Segments& g = segments();
    std::lock_guard<std::mutex> lock(g.mutex);
    media_sdk_sim::AudioSegment& seg = g.list[s->segment];
    if (underrun) {
        // Silence that follows straight on the last stretch extends it: with (100, 50) recorded
        // and 150 frames written, 30 more make it (100, 80). Data in between moves seg.frames on
        // and a new stretch begins.
        if (!seg.underruns.empty() && seg.underruns.back().first + seg.underruns.back().second == seg.frames) {
            seg.underruns.back().second += frames;
        } else {
            seg.underruns.push_back({seg.frames, frames});
        }
    }
    seg.frames += frames;
}

void begin_segment(DCCMultipleAudioSource* s)
{
    Segments& g = segments();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        path = board_path("/run/audio-" + std::to_string(g.next++) + "-" + std::to_string(s->rate) + ".wav");
        media_sdk_sim::AudioSegment seg;
        seg.path = path;
        seg.rate = s->rate;
        s->segment = static_cast<int>(g.list.size());
        g.list.push_back(seg);
    }
    board_mkdirs("/run");
    // Without a file playback still keeps time and counts frames, because the writer ignores
    // writes while it has no file open.
    if (!s->wav.open(path, s->rate, 2)) sdk::trace("audio output cannot write", path);
}

void finish_segment(DCCMultipleAudioSource* s)
{
    // Makes a close after a stop, or a stop before anything played, do nothing here.
    if (s->segment < 0) return;
    s->wav.finish();
    Segments& g = segments();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.list[s->segment].complete = true;
    s->segment = -1;
}

void silence(DCCMultipleAudioSource* s, RMuint64 frames)
{
    s->wav.write_silence(frames * kFrameBytes);
    s->out += frames;
    note_output(s, frames, true);
}

// Plays what the clock says should have played by now; caller holds the lock.
void advance(DCCMultipleAudioSource* s)
{
    // start and out survive a pause, so after the next play the frames due follow from the clock
    // alone, including the time it ran on meanwhile.
    if (s->state != AudioDecoder_State_Playing || s->rate == 0) return;
    RMint64 now = 0;
    // A negative time would turn into a huge one in the unsigned arithmetic below.
    if (RMSTCGetTime(s->stc, &now, kTicks) != RM_OK || now < 0) return;
    RMuint64 t = static_cast<RMuint64>(now);
    if (!s->started) {
        if (s->queue.empty()) return;
        const Chunk& head = s->queue.front();
        // A first buffer without a time stamp starts at once.
        RMuint64 begin = head.hasPts ? head.pts : t;
        if (t < begin) return;
        s->started = true;
        // The start is the stamp, not the time of this call, so a late call catches up on what
        // should have played since then.
        s->start = begin;
        s->out = 0;
        begin_segment(s);
    }
    // The clock can be set back before the start; the subtraction below would then wrap around.
    if (t < s->start) return;
    // Frames that should be out by now, rounded down: 1800 ticks after the start at 48000 Hz make
    // 960. If the clock steps back a little, due falls below out and nothing is played twice.
    RMuint64 due = (t - s->start) * s->rate / kTicks;
    while (s->out < due) {
        RMuint64 need = due - s->out;
        if (s->queue.empty()) {
            silence(s, need);
            break;
        }
        Chunk& c = s->queue.front();
        RMuint64 frames = (c.bytes.size() - c.offset) / kFrameBytes;
        if (c.offset == 0 && c.hasPts) {
            // A buffer stamped more than half its length ahead waits for its time.
            RMuint64 at = s->start + s->out * kTicks / s->rate;
            RMuint64 half = frames * kTicks / s->rate / 2;
            // At 48000 Hz, 480 frames last 900 ticks, so half is 450. With start 90000 and 960
            // frames out, at is 91800: a stamp of 92250 plays now, 92251 waits. A stamp in the
            // past drops nothing, the buffer just plays in its turn.
            if (c.pts > at + half) {
                // Silence runs up to the stamp or up to now, whichever is nearer. In the example
                // above a stamp of 92700 lies at frame 1440, so the gap is 480 frames, or 200 if
                // only 200 are due.
                RMuint64 gap = std::min(need, (c.pts - s->start) * s->rate / kTicks - s->out);
                silence(s, gap);
                continue;
            }
        }
        RMuint64 take = std::min(need, frames);
        s->wav.write(c.bytes.data() + c.offset, take * kFrameBytes);
        s->out += take;
        // A partly played buffer has an offset above 0, so its rest follows on without another
        // look at the stamp.
        c.offset += take * kFrameBytes;
        // Space is freed as frames play, not only when a whole buffer is done.
        s->queuedBytes -= take * kFrameBytes;
        note_output(s, take, false);
        if (c.offset >= c.bytes.size()) s->queue.pop_front();
    }
}

}  // namespace

RMstatus DCCOpenMultipleAudioSource(struct RUA* pRua, struct RMSTC* pStc, const struct RMLibPlayAudioProfile* pProfile,
                                    struct DCCMultipleAudioSource** ppSource)
{
    sdk::trace("DCCOpenMultipleAudioSource",
               pProfile != nullptr ? std::to_string(pProfile->PCM.SamplingFrequency) : "");
    if (pRua == nullptr || pStc == nullptr || pProfile == nullptr || ppSource == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCOpenMultipleAudioSource");
    if (st != RM_OK) return st;
    // Frames are counted as 4 bytes, so only 16-bit PCM fits. With a rate of 0 nothing would play,
    // and with either limit at 0 every send of data would stay pending.
    if (pProfile->Codec != AudioDecoder_Codec_PCM || pProfile->PCM.BitsPerSample != 16 ||
        pProfile->PCM.SamplingFrequency == 0 || pProfile->BitstreamFIFOSize == 0 || pProfile->XferFIFOCount == 0) {
        return RM_INVALID_PARAMETER;
    }
    DCCMultipleAudioSource* s = new (std::nothrow) DCCMultipleAudioSource;
    if (s == nullptr) return RM_FATALOUTOFMEMORY;
    s->rua = pRua;
    s->stc = pStc;
    s->rate = pProfile->PCM.SamplingFrequency;
    s->fifoBytes = pProfile->BitstreamFIFOSize;
    s->xferCount = pProfile->XferFIFOCount;
    {
        Current& c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        // The source opened last is the one the decoder state property reports.
        c.source = s;
    }
    *ppSource = s;
    return RM_OK;
}

RMstatus DCCCloseMultipleAudioSource(struct DCCMultipleAudioSource* pSource)
{
    sdk::trace("DCCCloseMultipleAudioSource");
    if (pSource == nullptr) return RM_FATALINVALIDPOINTER;
    {
        // The source is withdrawn first, so that a state query can no longer reach it, then its
        // file is finished, and it is deleted only after its own mutex is released.
        Current& c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.source == pSource) c.source = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(pSource->mutex);
        finish_segment(pSource);
    }
    delete pSource;
    return RM_OK;
}

RMstatus DCCMultipleAudioSourceGetNumberOfInstances(struct DCCMultipleAudioSource* pSource, RMuint32* pCount)
{
    if (pSource == nullptr || pCount == nullptr) return RM_FATALINVALIDPOINTER;
    *pCount = 1;
    return RM_OK;
}

RMstatus DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(struct DCCMultipleAudioSource* pSource,
                                                                 RMuint32 instance, RMuint32* pModuleId,
                                                                 RMuint32* pEngineId)
{
    if (pSource == nullptr || pModuleId == nullptr || pEngineId == nullptr) return RM_FATALINVALIDPOINTER;
    if (instance != 0) return RM_PARAMETER_OUT_OF_RANGE;
    RMstatus st = sdk::fault("DCCMultipleAudioSourceGetSingleDecoderHandleForInstance");
    if (st != RM_OK) return st;
    *pModuleId = EMHWLIB_MODULE(AudioDecoder, 0);
    *pEngineId = EMHWLIB_MODULE(AudioEngine, 0);
    return RM_OK;
}

RMstatus DCCMultipleAudioSendData(struct DCCMultipleAudioSource* pSource, struct RUABufferPool* pPool, RMuint8* pBuffer,
                                  RMuint32 size, const void* pInfo, RMuint32 infoSize, RMuint32* pLastAcceptedInstance)
{
    if (pSource == nullptr || pPool == nullptr || pBuffer == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCMultipleAudioSendData");
    if (st != RM_OK) return st;
    // Whole frames only: advance() divides byte counts by 4 and would leave a remainder in the
    // queue.
    if (size > RUAPoolBufferSize(pPool) || size % kFrameBytes != 0) return RM_INVALID_PARAMETER;
    Chunk c;
    // With no record, or one that is too short, the buffer has no time stamp and plays right after
    // the one before it.
    if (pInfo != nullptr && infoSize >= sizeof(RMAudioSendInfo)) {
        RMAudioSendInfo info;
        memcpy(&info, pInfo, sizeof info);
        c.hasPts = (info.ValidFields & 1) != 0;
        c.pts = info.TimeStamp;
    }
    std::lock_guard<std::mutex> lock(pSource->mutex);
    // Has to come before the check for room: with no thread playing, this is what takes out the
    // buffers whose time has passed.
    advance(pSource);
    // Nothing is taken on RM_PENDING, so the caller can send the same buffer again. With a FIFO of
    // 8192 bytes and 6144 queued, 2048 more fit and 2052 do not.
    if (pSource->queuedBytes + size > pSource->fifoBytes || pSource->queue.size() >= pSource->xferCount) {
        return RM_PENDING;
    }
    if (size == 0) return RM_OK;
    c.bytes.assign(pBuffer, pBuffer + size);
    pSource->queue.push_back(std::move(c));
    pSource->queuedBytes += size;
    if (pLastAcceptedInstance != nullptr) *pLastAcceptedInstance = 0;
    sdk::count_sent(EMHWLIB_MODULE(AudioDecoder, 0), size);
    return RM_OK;
}

RMstatus DCCPlayMultipleAudioSource(struct DCCMultipleAudioSource* pSource)
{
    sdk::trace("DCCPlayMultipleAudioSource");
    if (pSource == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCPlayMultipleAudioSource");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pSource->mutex);
    // Nothing is put out here; the next call that runs advance() finds the start.
    pSource->state = AudioDecoder_State_Playing;
    return RM_OK;
}

RMstatus DCCPauseMultipleAudioSource(struct DCCMultipleAudioSource* pSource)
{
    sdk::trace("DCCPauseMultipleAudioSource");
    if (pSource == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCPauseMultipleAudioSource");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pSource->mutex);
    // Must run while the state is still playing, or the frames due up to this moment would not be
    // put out.
    advance(pSource);
    pSource->state = AudioDecoder_State_Paused;
    return RM_OK;
}

RMstatus DCCStopMultipleAudioSource(struct DCCMultipleAudioSource* pSource)
{
    sdk::trace("DCCStopMultipleAudioSource");
    if (pSource == nullptr) return RM_FATALINVALIDPOINTER;
    RMstatus st = sdk::fault("DCCStopMultipleAudioSource");
    if (st != RM_OK) return st;
    std::lock_guard<std::mutex> lock(pSource->mutex);
    // Writes what was due until now before the rest of the queue is thrown away and the file is
    // finished.
    advance(pSource);
    pSource->state = AudioDecoder_State_Stopped;
    pSource->queue.clear();
    pSource->queuedBytes = 0;
    // A later play starts a new segment at the next buffer's time stamp.
    pSource->started = false;
    finish_segment(pSource);
    return RM_OK;
}

namespace sdk {

// Polling the state also moves playback on, since it runs advance(). Both mutexes are held
// throughout, so the source cannot be closed in between.
RMstatus audio_decoder_state(RMuint32* pState)
{
    Current& c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.source == nullptr) return RM_ERROR;
    std::lock_guard<std::mutex> sourceLock(c.source->mutex);
    advance(c.source);
    *pState = c.source->state;
    return RM_OK;
}

}  // namespace sdk

namespace media_sdk_sim {

// A copy as of the last call that moved playback; asking for it plays nothing further.
std::vector<AudioSegment> audio_segments()
{
    Segments& g = segments();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.list;
}

RMuint64 audio_underrun_frames(const AudioSegment& segment, RMuint64 from)
{
    RMuint64 n = 0;
    for (const auto& u : segment.underruns) {
        RMuint64 end = u.first + u.second;
        // A stretch that contains from counts only from there on: (100, 50) gives 30 frames from
        // 120 and none from 150.
        if (end > from) n += end - std::max(u.first, from);
    }
    return n;
}

void audio_reset()
{
    Segments& g = segments();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.list.clear();
}

}  // namespace media_sdk_sim
