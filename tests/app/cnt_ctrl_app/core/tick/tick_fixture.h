// A started store on a simulated board, a fresh manager and a recorder of the
// procedures each tick sets off.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

inline std::mutex g_tickCallsMutex;
inline std::vector<std::string> g_tickCalls;

inline void record_tick_call(const char* call)
{
    std::lock_guard<std::mutex> lock(g_tickCallsMutex);
    g_tickCalls.push_back(call);
}

class TickTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        bring_up_board(root_);
        SetDevNetIfName("eth0");
        root_.write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        root_.write("/opt/smp86xx/devid", "2812345678");
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        board(0);
        // The display settings are applied once at start; begin in step.
        cnt_mgmr_reset();
        sys_ctrl_timer_handler();
        cnt_mgmr_reset();
        cnt_clear_all_aux_dev_info();
        sys_state_reset_charge_stub_st();
        state_mic_filter_clear();
        gLocalServerConnetcCntStateSendFlag = 0;
        {
            std::lock_guard<std::mutex> lock(g_tickCallsMutex);
            g_tickCalls.clear();
        }
        tick_set_trace(&record_tick_call);
    }
    void TearDown() override
    {
        tick_set_trace(nullptr);
        CntSetBoardVersion(0);
    }

    static void board(uint8_t version) { CntSetBoardVersion(version); }
    static tMgmrTimers& timers() { return cnt_mgmr().timers; }

    // Runs n ticks; the calls they made, and whether any reported a change.
    std::vector<std::string> tick(int n = 1, bool* changed = nullptr)
    {
        bool any = false;
        for (int i = 0; i < n; ++i) any |= sys_ctrl_timer_handler() == eOS_TRUE;
        if (changed != nullptr) *changed = any;
        std::lock_guard<std::mutex> lock(g_tickCallsMutex);
        std::vector<std::string> out;
        out.swap(g_tickCalls);
        return out;
    }

    static int count(const std::vector<std::string>& calls, const std::string& name)
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    TempBoardRoot root_;
};
