// A store on a temporary board root for the report builders, and a helper that
// prints and releases a message. The values the builders read from the store
// are reset for every test.
#pragma once

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "tests/support/temp_board_root.h"

namespace report_test {

// The store's values the builders read, back to their start.
inline void reset_report_values()
{
    SetSrvSearchMode(0);
    setPanelLogoSyncValue(0);
    SetCntSupportIpTalk(eOS_FALSE);
    sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
    sys_state_clear_qrcode();
    sys_state_set_ic_auth_card_id(nullptr, 0);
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
        reset_report_values();
    }
    void TearDown() override { CntSetBoardVersion(0); }

    TempBoardRoot root_;
};

}  // namespace report_test
