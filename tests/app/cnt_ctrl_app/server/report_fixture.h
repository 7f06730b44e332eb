// A store on a temporary board root for the report builders, the hooks the
// builders call (answered from the fixture's fields), and a helper that prints
// and releases a message.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/server/report_hooks.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "tests/support/temp_board_root.h"

namespace report_test {

// What the hooks answer; reset for every test.
struct HookAnswers {
    uint32_t searchMode = 0;
    uint32_t logoSyncVal = 0;
    eOsBool ipTalk = eOS_FALSE;
    tThirdPartyEnvParaDevRepInfo env = {};
    uint8_t qr[MGMR_QRCODE_LEN] = {};
    std::string cardId;  // empty: nobody signed in
};

inline HookAnswers& answers()
{
    static HookAnswers a;
    return a;
}

inline void register_hooks()
{
    ReportHooks h = {};
    h.GetSrvSearchMode = [] { return answers().searchMode; };
    h.getPanelLogoSyncValue = [] { return answers().logoSyncVal; };
    h.IsCntSupportIpTalk = [] { return answers().ipTalk; };
    h.sys_state_get_third_party_env_para_rep_info = [] { return answers().env; };
    h.GetQrcodeBuf = [] { return answers().qr; };
    h.GetIcAuthInfo = [](char* out, size_t len) {
        const std::string& id = answers().cardId;
        if (id.empty() || id.size() >= len) return false;
        memcpy(out, id.c_str(), id.size() + 1);
        return true;
    };
    report_set_hooks(h);
}

// The spaced text of msg (released); "<null>" for none.
inline std::string text_of(json_object* msg)
{
    if (msg == nullptr) return "<null>";
    std::string s = json_object_to_json_string(msg);
    json_object_put(msg);
    return s;
}

class ReportStoreTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        root_.write("/opt/smp86xx/devid", "2800000001");
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        answers() = HookAnswers{};
        register_hooks();
    }
    void TearDown() override
    {
        report_set_hooks(ReportHooks{});
        CntSetBoardVersion(0);
    }

    TempBoardRoot root_;
};

}  // namespace report_test
