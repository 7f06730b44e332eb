// Per-datagram cost of the broadcast pre-processing: a raw-PCM audio frame of
// 256 stereo samples at 48 kHz (one every 5.3 ms on the wire), a video
// datagram of seven transport packets, and a repeated stream description.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/multi_media_app/brd_preproc.h"

namespace {

// Builds the 16-byte header the benchmarks put before their payload: eight fixed bytes, the
// sequence number and four zero bytes. Both numbers go low byte first, so a datLen of 1024 becomes
// 0x00 0x04. The callers then resize to 16 plus the payload length, and datLen has to match that
// length.
std::vector<uint8_t> header(uint8_t flag, uint8_t fs, uint8_t rate, uint8_t coding, uint16_t datLen, uint32_t seq)
{
    std::vector<uint8_t> d = {
        flag, fs, rate, 2, coding, 0xC0, static_cast<uint8_t>(datLen), static_cast<uint8_t>(datLen >> 8)};
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(seq >> (8 * i)));
    for (int i = 0; i < 4; ++i) d.push_back(0);
    return d;
}

void BM_AudioRawPcm256(benchmark::State& state)
{
    // The decoder state is shared by the benchmarks of this process, so it is cleared first; the
    // gain is set afterwards because the memset would wipe it.
    memset(&decoder, 0, sizeof decoder);
    decoder.gain = static_cast<int8_t>(BRD_GAIN_UNSET);
    std::vector<uint8_t> d = header(BRD_FLAG_AUDIO_DATA, 8, 6, BRD_CODING_PCM, 1024, 0);
    // 256 samples of two channels at two bytes each make 1024 bytes.
    d.resize(16 + 1024, 0x11);
    static uint8_t pcm[BRD_PCM_BUF_LEN];
    int rate = 0;
    int fs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarvoAudioPreProcCallBack(d.data(), static_cast<int>(d.size()), &rate, pcm, -1, &fs));
        // Makes the compiler treat pcm as read, so the writes into it are not optimized away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_AudioRawPcm256);

void BM_VideoData(benchmark::State& state)
{
    std::vector<uint8_t> d = header(0x47, 0, 0, 0, 0, BRD_VIDEO_DATA_SEQUENCE);
    d.resize(16 + 7 * 188, 0x47);
    int hdr = 0;
    // Replaces the gain that the audio benchmark leaves behind.
    decoder.gain = static_cast<int8_t>(0xC0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarvoVideoPreProcCallBack(d.data(), static_cast<int>(d.size()), &hdr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_VideoData);

void BM_RepeatedDescription(benchmark::State& state)
{
    // Starts from an empty session, so the first pass meets the description as new and the later
    // ones meet it as a repeat.
    ClearBrdSessionInfo();
    std::vector<uint8_t> d = header(BRD_FLAG_STREAM_DESCR, 0, 0, 0, 266, 0);
    d.resize(16 + 266, 0);
    d[16 + 3] = 1;
    d[16 + 5] = 7;
    d[16 + 7] = 1;
    // Offsets count from the end of the header. The nine bytes are copied without a terminator;
    // the zeros from the resize follow them.
    memcpy(d.data() + 16 + 12, "\xE8\xAF\xAD\xE6\x96\x87\xE8\xAF\xBE", 9);
    int hdr = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TarvoVideoPreProcCallBack(d.data(), static_cast<int>(d.size()), &hdr));
    }
}
BENCHMARK(BM_RepeatedDescription);

}  // namespace

BENCHMARK_MAIN();
