// A store on a temporary board root with the server at 127.0.0.1, the fake AI
// server on 127.0.0.1:443 (HTTPS, a CA made for the test) and a fake face
// gateway on plain HTTP, a stepped clock, and helpers to script and read both.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/face_ai_task.h"
#include "app/cnt_ctrl_app/server/face_ai_types.h"
#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/sys/sys.h"
#include "tests/sim/fake_http/fake_http.h"
#include "tests/support/temp_board_root.h"

namespace face_test {

// Kind 0's region, resolved to loopback by the HTTP library (*.localhost).
constexpr const char* kRegion = "r1";
constexpr const char* kCloudDomain = "localhost";

// The runtime layer and a manager queue the test reads (once a process).
inline void make_manager_queue()
{
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
    CntrCtrlQid = qid;
}

class FaceAiTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        root_.write("/opt/smp86xx/devid", "2800000001");
        root_.write("/opt/smp86xx/config/secrets", "ai_token_key=AITESTKEY1234\n", 0600);
        secret_reload();
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
        clock_.set_wall(1700000000);
        clock_.set_mono_ms(1000000);
        sys_clock_set(&clock_);
        sys_state_set_server_ip(0x7F000001);
        SetDevOnLineFlag(eOS_TRUE);
        sys_state_reset_face_ai_url();
        FaceAiResetState();
        ca_ = make_test_ca(root_.path(), "test-ca");
        TestCert cert = make_test_server_cert(root_.path(), ca_, "127.0.0.1", "ai-server",
                                              std::string("face.") + kRegion + "." + kCloudDomain);
        ai_ = std::make_unique<FakeHttpServer>(cert.cert, cert.key);
        ASSERT_EQ(ai_->start("127.0.0.1", 443), 443);
        gwPort_ = gw_.start("127.0.0.1", 0);
        ASSERT_GT(gwPort_, 0);
        HttpClientSettings s;
        s.caFile = ca_.cert;
        s.hwFaceDomain = kCloudDomain;
        s.timeoutS = 20;
        HttpClientSetSettings(s);
    }
    void TearDown() override
    {
        if (resetTaskState_) FaceAiResetState();
        sys_clock_set(nullptr);
        ai_->stop();
        gw_.stop();
    }

    // Advanced settings: face recognition, kind, power-off delay, lock time.
    void set_face_cfg(int kind, int enable = 1, int delay = 300, int lockTime = 0)
    {
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.faceAiEnFlag = static_cast<uint8_t>(enable);
        adv.faceAiType = static_cast<uint8_t>(kind);
        adv.faceAiTimeoutVal = static_cast<uint16_t>(delay);
        adv.pwrOffLockTime = static_cast<uint8_t>(lockTime);
        save_sys_adv_cfg(&adv);
    }
    // Where the gateway kinds find the fake gateway.
    std::string gw_location(int kind) const
    {
        const std::string hostPort = "127.0.0.1:" + std::to_string(gwPort_);
        return kind == eFACE_API_TOKEN_TYPE_AI_HUAWEI_GATEWAY ? hostPort : "http://" + hostPort;
    }
    // A stored service record for kind, as "info" and "face-set-info" leave it.
    void store_service(int kind)
    {
        const std::string loc = kind == 0 ? kRegion : gw_location(kind);
        sys_state_set_face_ai_uri(loc.c_str(), "prj1", "set1", "school1");
        if (kind == 0) sys_state_set_face_ai_token(eOS_TRUE, "X-Auth-Token: ", 14, "tok", 3);
        if (kind == 1) sys_state_set_face_ai_token(eOS_TRUE, "App-Key: ", 9, "tok", 3);
        if (kind == 2) sys_state_set_face_ai_ak_sk_info("ak", "s+k/1=");
    }
    // The fake that serves kind's face set.
    FakeHttpServer& face_server(int kind) { return kind == 0 ? *ai_ : gw_; }

    static std::vector<FakeHttpRequest> only(const std::vector<FakeHttpRequest>& log, const std::string& method)
    {
        std::vector<FakeHttpRequest> out;
        for (const auto& r : log) {
            if (r.method == method) out.push_back(r);
        }
        return out;
    }

    TempBoardRoot root_;
    ManualClock clock_;
    bool resetTaskState_ = true;
    TestCert ca_;
    std::unique_ptr<FakeHttpServer> ai_;
    FakeHttpServer gw_;
    int gwPort_ = 0;
};

}  // namespace face_test
