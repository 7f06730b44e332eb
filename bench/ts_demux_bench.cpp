// Demultiplexer throughput on one core against ffmpeg copying the same
// stream (`ffmpeg -i test.ts -map 0 -c copy -f null -`). Both report
// bytes per second of transport stream and Mbit/s.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/media_sdk/media_sdk.h"

namespace {

// Generates one ten-second MPEG-2 video and MP2 audio transport stream and times two consumers of
// it. The first benchmark to ask for the stream builds it, outside the timed loop, and both then
// share it. The SDK run feeds the bytes from memory into a demux task whose outputs discard their
// data, while the peer run has ffmpeg read the file. An empty byte string marks failed generation,
// and both benchmarks then skip with an error.
struct Stream {
    std::string dir;
    std::string path;
    std::string bytes;
    Stream()
    {
        char tmpl[] = "/tmp/ts-bench-XXXXXX";
        // mkdtemp fills in the template in place. On failure dir stays empty, which also keeps the
        // destructor from running rm.
        if (mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        path = dir + "/test.ts";
        std::string cmd =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000 -t 10 -c:v mpeg2video -b:v 4M -c:a mp2 -b:a 192k "
            "-f mpegts '" +
            path + "'";
        if (system(cmd.c_str()) != 0) return;
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Stream()
    {
        if (!dir.empty()) {
            std::string cmd = "rm -rf '" + dir + "'";
            if (system(cmd.c_str()) != 0) {
            }
        }
    }
};

Stream& stream()
{
    // Built on first use and destroyed at exit, so the file outlives every benchmark run that
    // reads it by path.
    static Stream s;
    return s;
}

RMstatus drop(RMuint8*, RMuint32, RMuint8*, RMuint32, void*)
{
    return RM_OK;
}

// Opens an entry for one PID and a data output of the given type, then joins them so matching
// payload reaches drop.
void route(DCCDemuxTask* task, RMuint16 pid, RMuint32 type)
{
    DCCDemuxTaskPidEntryProfile pp = {};
    pp.pid = pid;
    DCCDemuxTaskPidEntry* e = nullptr;
    DCCOpenPidEntry(task, &pp, &e);
    DCCDemuxOutputProfile op = {};
    op.kind = DCCDemuxOutput_data;
    op.data_type = type;
    op.pCallback = drop;
    DCCDemuxOutput* o = nullptr;
    DCCOpenDemuxOutput(task, &op, &o);
    DCCConnectOutputToPIDEntry(o, e);
}

void set_rate(benchmark::State& state, size_t size)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    // kIsRate divides by elapsed time: 10 passes over 5,000,000 bytes give 400, and over 2 s that
    // reports 200.
    state.counters["Mbit/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * size) * 8 / 1e6, benchmark::Counter::kIsRate);
}

void BM_DemuxStream(benchmark::State& state)
{
    const std::string& ts = stream().bytes;
    if (ts.empty()) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    RUA* rua = nullptr;
    RUACreateInstance(&rua, 0);
    DCCDemuxTask* task = nullptr;
    DCCOpenDemuxTask(rua, &task);
    route(task, 0, EMhwlibDataType_PSI);
    route(task, 4096, EMhwlibDataType_PSI);
    // These PIDs have to match those the ffmpeg muxer assigns, since the command sets none.
    route(task, 256, EMhwlibDataType_VideoPayloadWithPTS);
    route(task, 257, EMhwlibDataType_AudioPayloadWithPTS);
    const auto* data = reinterpret_cast<const RMuint8*>(ts.data());
    for (auto _ : state) {
        // 1484 is not a multiple of the 188-byte packet (7 x 188 = 1316), so packets straddle
        // calls. A 3000-byte stream goes in as 1484, 1484 and 32.
        for (size_t off = 0; off < ts.size(); off += 1484) {
            size_t n = ts.size() - off < 1484 ? ts.size() - off : 1484;
            DCCDemuxTaskSendData(task, data + off, static_cast<RMuint32>(n));
        }
    }
    set_rate(state, ts.size());
    DCCCloseDemuxTask(task);
    RUADestroyInstance(rua);
}
BENCHMARK(BM_DemuxStream)->Unit(benchmark::kMillisecond);

void BM_FfmpegCopyPeer(benchmark::State& state)
{
    const Stream& s = stream();
    if (s.bytes.empty()) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i '" + s.path + "' -map 0 -c copy -f null - >/dev/null";
    for (auto _ : state) {
        if (system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
    set_rate(state, s.bytes.size());
}
// Wall time is used because the work happens in a child process, outside this process's CPU time.
BENCHMARK(BM_FfmpegCopyPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
