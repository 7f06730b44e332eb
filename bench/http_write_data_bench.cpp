// The HTTP body callback fed one byte at a time: a 490000-byte answer should
// be taken in well under 100 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/cnt_ctrl_app/server/http_client.h"

static void BM_WriteDataOneByteChunks(benchmark::State& state)
{
    std::vector<char> buf(HTTP_RSP_BUF_LEN);
    char c = 'x';
    for (auto _ : state) {
        HttpRspSink sink{buf.data(), buf.size(), 0, false};
        buf[0] = '\0';
        for (int i = 0; i < 490000; ++i) write_data(&c, 1, 1, &sink);
        benchmark::DoNotOptimize(sink.len);
    }
}
BENCHMARK(BM_WriteDataOneByteChunks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
