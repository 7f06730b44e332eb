// The manager with the panel on a pseudo-terminal (new protocol) and the
// event log open: RF state from a fresh store, the panel payloads written,
// the calls that leave the manager and the event lines logged.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/panel_port.h"

using Bytes = std::vector<uint8_t>;

// SetUp saves the configuration, opens the panel port, clears the RF state and opens the log, then
// empties the recorders so that a test sees just its own effects. Tests feed the manager through
// post() and tick(), which both collect standard output in out_, and read the outcome from the
// state getters, frames(), count() and log_count(). Configuration edits work on a copy that is
// saved whole, and TearDown puts the saved originals back before the base fixture goes down.
class RfTest : public MgmrTest {
   protected:
    static constexpr const char* kLog = "/opt/log/tarvo.log";

    void SetUp() override
    {
        MgmrTest::SetUp();
        // Taken before anything edits the configuration; open_log() below already changes the
        // advanced settings.
        advSaved_ = sys_cfg_get_adv_cfg_copy();
        classSaved_ = *sys_cfg_get_smart_class_cfg();
        // A fatal failure inside a helper returns from the helper alone, so this wrapper is what
        // makes SetUp stop.
        ASSERT_NO_FATAL_FAILURE(panel_.open(root_));
        CntCtrlInitLedState();
        SetDevOnLineFlag(eOS_FALSE);
        central_ctrl_set_sys_enable_stat(1);
        sys_state_set_sys_power(eOS_FALSE);
        fresh_rf_state();
        // A zeroed configuration links no device, so a test sees just the links it sets with
        // rf_link().
        cnt_rf_link_cfg link{};
        save_rf_link_cfg(&link);
        open_log();
        // Both recorders are emptied last, because the setup steps above may have written frames
        // or made calls.
        frames();
        mgmr_calls().clear();
    }
    void TearDown() override
    {
        // Event logging is switched off before zlog is shut down and the pointer cleared, so
        // nothing logs through a category that is gone.
        SysEventLogSetEnabled(false);
        zlog_fini();
        g_zlogP.store(nullptr);
        SetDevOnLineFlag(eOS_FALSE);
        PanelLinkReset();
        save_sys_adv_cfg(&advSaved_);
        save_smart_class_cfg(&classSaved_);
        MgmrTest::TearDown();
    }

    // Also called inside a test, to make a second round start from unknown devices again.
    static void fresh_rf_state()
    {
        for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
            sys_state_set_rf_dev_status(i, 0);
            sys_state_set_rf_dev_online_status(i, 0);
            sys_state_set_rf_dev_cur_local_act(i, 0);
            sys_state_set_86box_rep_info(i, tRfDev86BoxRepInfo{});
            sys_state_set_rf_dev_pwr_st_idx(i, 0);
            sys_state_set_dev_cur_pwr_st_val(i, 0);
            sys_state_set_dev_cur_pwr_st_period(i, 0);
        }
        // Clears the three tables in place through their getters. Unlike set_ctrl(), this does not
        // save the state file.
        for (auto* g :
             {&sys_state_get_rf_dev_ctrl, &sys_state_get_rf_dev_last_valid_ctrl, &sys_state_get_rf_curtain_last_cmd}) {
            auto a = (*g)();
            for (auto& b : *a) b = 0;
        }
        sys_state_reset_rf_dev_name_map();
    }

    void open_log()
    {
        // CC_SOURCE_DIR lets the test run from another directory; without it the configuration is
        // looked up below the current one.
        const char* src = getenv("CC_SOURCE_DIR");
        std::ifstream in(std::string(src != nullptr ? src : ".") + "/config/zlog.conf");
        std::stringstream conf;
        conf << in.rdbuf();
        // A file that could not be opened reads as empty text, so this check catches a wrong
        // source directory.
        ASSERT_FALSE(conf.str().empty());
        root_.write("/opt/smp86xx/usr/etc/zlog.conf", conf.str());
        ASSERT_EQ(board_mkdirs("/opt/log"), 0);
        InitSystemLog();
        ASSERT_NE(g_zlogP.load(), nullptr);
        // Opening zlog is not enough for event lines; the setting in the advanced configuration
        // has to be on too.
        adv([](cnt_sys_adv_cfg& a) { a.sysLogEnable = 1; });
    }

    // The event log's text so far.
    std::string log_text() const
    {
        std::ifstream in(root_.at(kLog));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int log_count(const std::string& line) const
    {
        const std::string t = log_text();
        int n = 0;
        // Counts occurrences, not lines, and resumes one character after each match. The text
        // searched for must not be empty.
        for (size_t p = t.find(line); p != std::string::npos; p = t.find(line, p + 1)) ++n;
        return n;
    }

    // Panel payloads written since the last call, as hex.
    std::vector<std::string> frames()
    {
        std::vector<std::string> out;
        for (const Bytes& f : panel_.payloads()) out.push_back(hex_of(f));
        return out;
    }

    // The payload of an RF map command (0x20, 0x30) with the 32 bytes given.
    static std::string rf_map(uint8_t cmd, const tRfDevByteArray& map)
    {
        // 35 counts the bytes after itself: the command, the bytes 0 and 32, and the 32 map bytes.
        Bytes b = {35, cmd, 0, 32};
        b.insert(b.end(), map, map + CNT_RF_DEV_MAX);
        return hex_of(b);
    }
    static std::string act_map()
    {
        // Built from the live table, so a match shows that the panel got what is stored. Whether
        // the stored value is right needs its own act() check.
        tRfDevByteArray a;
        memcpy(a, *sys_state_get_rf_dev_cur_local_act(), sizeof a);
        return rf_map(0x20, a);
    }

    // The source defaults to the serial port, as for panel messages; tests of server requests pass
    // MQTT.
    eMgmrDispatchResult post(uint16_t type, const Bytes& data, uint16_t src = eMSG_SRC_TYPE_SERIAL)
    {
        OwnedMsg m(type, src, data);
        testing::internal::CaptureStdout();
        const eMgmrDispatchResult r = CntCtrlRcvMsgProc(m.msg);
        out_ += testing::internal::GetCapturedStdout();
        return r;
    }
    // Calls the timer handler directly, so n one-second steps pass without waiting.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            testing::internal::CaptureStdout();
            sys_ctrl_timer_handler();
            out_ += testing::internal::GetCapturedStdout();
        }
    }
    static int count(const std::string& call)
    {
        const auto& c = mgmr_calls();
        // Compares the whole recorded text, arguments included.
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }

    static uint8_t act(uint8_t id) { return (*sys_state_get_rf_dev_cur_local_act())[id]; }
    static uint8_t ctrl(uint8_t id) { return (*sys_state_get_rf_dev_ctrl())[id]; }
    static uint8_t last_valid(uint8_t id) { return (*sys_state_get_rf_dev_last_valid_ctrl())[id]; }
    // Control and last valid bytes live in the state file too (a power-on
    // reads it back).
    static void set_ctrl(uint8_t id, uint8_t v)
    {
        (*sys_state_get_rf_dev_ctrl())[id] = v;
        save_system_state();
    }
    static void set_last_valid(uint8_t id, uint8_t v)
    {
        (*sys_state_get_rf_dev_last_valid_ctrl())[id] = v;
        save_system_state();
    }
    static bool rf_online(uint8_t id) { return ((sys_state_get_rf_dev_online_status() >> id) & 1) != 0; }
    static void set_type(uint8_t id, uint32_t type)
    {
        // Apart from the type the entry is zero, so this also wipes a name stored for the id.
        tRfDevName n{};
        n.devType = type;
        sys_state_set_rf_dev_name(id, &n);
    }
    template <typename F>
    static void rf_link(F edit)
    {
        cnt_rf_link_cfg c = *sys_cfg_get_rf_link_cfg();
        edit(c);
        save_rf_link_cfg(&c);
    }
    template <typename F>
    static void adv(F edit)
    {
        cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
        edit(a);
        save_sys_adv_cfg(&a);
    }

    PanelPort panel_;
    std::string out_;
    cnt_sys_adv_cfg advSaved_{};
    cnt_smart_class_cfg classSaved_{};
};
