// Writing the full device-state message ("DevStatusUpdate"), as every manager
// action and every "GetStatus" does, and its object form.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/dev_state_json.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "platform/sys/sys.h"

namespace {

// A temporary board root with the store and a busy room: a broadcast session
// with names to convert, every RF device reporting, a charging stand with four
// microphones. Done once per process.
void bring_up()
{
    static bool done = [] {
        char tmpl[] = "/tmp/cc-bench-devstate-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        setenv("BOARD_ROOT", dir != nullptr ? dir : "/nonexistent", 1);
        if (dir != nullptr) std::atexit([] { proc_run({"rm", "-rf", board_root()}); });
        board_mkdirs("/opt/smp86xx");
        if (FILE* f = fopen(board_path("/opt/smp86xx/devid").c_str(), "wb")) {
            fputs("2800000001", f);
            fclose(f);
        }
        central_ctrl_init_sys_state();

        central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
        memcpy(cfg.name,
               "\xBD\xCC\xCA\xD2"
               "101",
               7);
        set_sys_cfg(&cfg);
        sys_state_set_sys_power(eOS_TRUE);
        {
            auto b = sys_state_get_dgt_brd();
            b->sessionId = 7;
            b->SessionType = 2;
        }
        strcpy(GetBrdSessionInfo()->sessName, "\xD4\xE7\xBB\xE1");
        strcpy(GetBrdSessionInfo()->fileName, "news.ts");
        for (uint8_t id = 2; id < CNT_RF_DEV_MAX; ++id) {
            sys_state_set_rf_dev_status(id, 1);
            sys_state_set_rf_dev_online_status(id, 1);
        }
        ChargeStubInfo stub{};
        stub.micStubSt = 1;
        stub.micStubId = 1234;
        for (auto& m : stub.micSt) m.micOnlineSt = eMIC_CUR_STATE_USING;
        sys_state_set_charge_stub_st(stub);
        return true;
    }();
    (void)done;
}

// The text the publishers send, written directly.
void BM_FullDevStatusUpdate(benchmark::State& state)
{
    bring_up();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = GenDevStKeepAliveToSrvText();
        benchmark::DoNotOptimize(text.data());
        bytes = text.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullDevStatusUpdate);

// The message as an object (that text parsed), printed again.
void BM_FullDevStatusUpdateObject(benchmark::State& state)
{
    bring_up();
    size_t bytes = 0;
    for (auto _ : state) {
        json_object* msg = GenDevStKeepAliveToSrvJson();
        size_t len = 0;
        const char* text = json_object_to_json_string_length(msg, JSON_C_TO_STRING_SPACED, &len);
        benchmark::DoNotOptimize(text);
        bytes = len;
        json_object_put(msg);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullDevStatusUpdateObject);

}  // namespace

BENCHMARK_MAIN();
