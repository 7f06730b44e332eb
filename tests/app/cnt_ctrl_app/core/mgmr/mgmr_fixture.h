// A manager on a fresh simulated board and store, with its procedures
// replaced by recorders that note each call; the board's output changes are
// noted in between, in the order they happened.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/core/mgmr_watchdog.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

// An output change as noted: "out <GPIO index>=<level>".
inline std::string out(int index, int level)
{
    return "out " + std::to_string(index) + "=" + std::to_string(level);
}

// The outputs the manager's actuators drive (the last is the electric lock).
constexpr int kMgmrActuatorOutputs[] = {
    eGPIO_OUT_TYPE_PROJ_PWR,     eGPIO_OUT_TYPE_SCR_UP, eGPIO_OUT_TYPE_SCR_DOWN, eGPIO_OUT_TYPE_EXT_DEV_PWR0,
    eGPIO_OUT_TYPE_EXT_DEV_PWR1, eGPIO_OUT_TYPE_MA,     eGPIO_OUT_TYPE_ELE_LOCK};

// Appends the changes of the actuator outputs (projector mains, screen, the
// outlets, the decoder board) since the last call to calls.
inline void mgmr_note_outputs(std::vector<std::string>& calls)
{
    static uint64_t seen = 0;
    struct Change {
        uint64_t seq;
        std::string text;
    };
    std::vector<Change> changes;
    uint64_t last = seen;
    for (int i : kMgmrActuatorOutputs) {
        for (const SimPinChange& c : sim_board().pin_history(sim_gpio_pin(i))) {
            if (c.seq > seen) changes.push_back({c.seq, out(i, c.level)});
            last = std::max(last, c.seq);
        }
    }
    // The board's log starts again from 1 after a reset.
    if (last < seen) {
        seen = 0;
        return mgmr_note_outputs(calls);
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
    for (const Change& c : changes) calls.push_back(c.text);
    seen = last;
}

// Calls seen by the recorders and output changes, in order, e.g.
// "SendMsgToHuaWeiScreen(1,10,1)", "out 5=1".
inline std::vector<std::string>& mgmr_calls()
{
    static std::vector<std::string> calls;
    mgmr_note_outputs(calls);
    return calls;
}

inline std::string mgmr_calls_joined()
{
    std::string s;
    for (const std::string& c : mgmr_calls()) s += (s.empty() ? "" : ",") + c;
    return s;
}

inline void mgmr_note(const std::string& call)
{
    mgmr_calls().push_back(call);
}

inline tMgmrProcs mgmr_recording_procs()
{
    tMgmrProcs p{};
    p.CntCtrlSendCmdToPrj = [](int) {
        mgmr_note("CntCtrlSendCmdToPrj");
        return 0;
    };
    p.CntCtrlSetLed = [](int led, uint8_t v) {
        mgmr_note("CntCtrlSetLed(" + std::to_string(led) + "," + std::to_string(v) + ")");
    };
    p.SendMsgToHuaWeiScreen = [](uint16_t type, uint16_t src, const void*, uint32_t len) {
        mgmr_note("SendMsgToHuaWeiScreen(" + std::to_string(type) + "," + std::to_string(src) + "," +
                  std::to_string(len) + ")");
        return 0;
    };
    p.SendMsgToFaceAiMgmt = [](uint16_t type, const void*, uint32_t) {
        mgmr_note("SendMsgToFaceAiMgmt(" + std::to_string(type) + ")");
        return 0;
    };
    p.SendPowerOffCmd = [] { mgmr_note("SendPowerOffCmd"); };
    p.SendInfoTolinkagePc = [](int cmd) { mgmr_note("SendInfoTolinkagePc(" + std::to_string(cmd) + ")"); };
    p.proc_rf_dev_linkage = [](int on) { mgmr_note("proc_rf_dev_linkage(" + std::to_string(on) + ")"); };
    p.ProcCntRecActReq = [](int act) { mgmr_note("ProcCntRecActReq(" + std::to_string(act) + ")"); };
    p.PubDeviceAllStateToServer = [] { mgmr_note("PubDeviceAllStateToServer"); };
    p.PubDeviceStateUpdateToServer = [](uint32_t mask) {
        char b[48];
        snprintf(b, sizeof b, "PubDeviceStateUpdateToServer(0x%X)", static_cast<unsigned>(mask));
        mgmr_note(b);
    };
    p.SendIcIdAuthReq = [](const uint8_t* data, uint8_t len, uint8_t type) {
        mgmr_note("SendIcIdAuthReq(" +
                  std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), len)) +
                  "," + std::to_string(len) + "," + std::to_string(type) + ")");
    };
    p.CntCtrlSendIcAuthResultToPanel = [](uint8_t type, uint8_t result, uint32_t len, const uint8_t* data) {
        mgmr_note("CntCtrlSendIcAuthResultToPanel(" + std::to_string(type) + "," + std::to_string(result) + "," +
                  std::to_string(len) + "," +
                  std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), len)) +
                  ")");
    };
    return p;
}

// One message built from its parts.
struct OwnedMsg {
    explicit OwnedMsg(uint16_t type, uint16_t src = eMSG_SRC_TYPE_MQTT, const std::vector<uint8_t>& data = {})
        : msg(AllocSvcMsg(src, type, static_cast<uint32_t>(data.size())))
    {
        for (size_t i = 0; i < data.size(); ++i) msg->data[i] = data[i];
    }
    ~OwnedMsg() { FreeSvcMsg(msg); }
    OwnedMsg(const OwnedMsg&) = delete;
    OwnedMsg& operator=(const OwnedMsg&) = delete;
    tSvcMsg* msg;
};

// Board (brought up once per process, as the program does), store and a
// fresh manager; the store's start-up output is dropped.
class MgmrTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        static bool boardUp = false;
        if (!boardUp) {
            bring_up_board(root_);
            boardUp = true;
        }
        // Every test starts with the actuator outputs off.
        for (int o : kMgmrActuatorOutputs) SetCntGpioOut(o, 0);
        SetCntGpioOut(eGPIO_OUT_TYPE_MON_VGA_OUT_CTRL, 0);
        root_.write("/opt/smp86xx/devid", "2812345678");
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        CntSetBoardVersion(0);
        cnt_mgmr_reset();
        cnt_mgmr().procs = mgmr_recording_procs();
        mgmr_calls().clear();
    }
    void TearDown() override
    {
        cnt_wdg_close();
        cnt_mgmr_reset();
        CntSetBoardVersion(0);
    }

    // Sets the power option (the server must count as reachable for it to
    // apply, so offline panel power-on is disabled as well).
    static void set_pwr_opt(uint8_t opt)
    {
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.offlinePanelPowerOnDis = 1;
        save_sys_adv_cfg(&adv);
        central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
        cfg.system_cfg = static_cast<uint8_t>((opt << 4) | (cfg.system_cfg & 0x0F));
        set_sys_cfg(&cfg);
    }

    TempBoardRoot root_;
};
