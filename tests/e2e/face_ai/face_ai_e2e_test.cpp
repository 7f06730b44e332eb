// The controller program with mosquitto, a fake AI server on 127.0.0.1:443
// (HTTPS, a CA made for the test) and a fake Huawei face gateway, in a network
// namespace of the test's own. A camera report becomes one search at the
// gateway and an authentication request to the server; the server's signed
// acceptance powers the room on and the task fetches the user's faces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/server/mqtt_session/broker_fixture.h"
#include "tests/e2e/mqtt/controller_room.h"
#include "tests/sim/fake_http/fake_http.h"
#include "tests/support/wait_until.h"

namespace {

const std::string kSearch = "/v1//face-sets/set1/search";

class FaceAiE2e : public ControllerRoom {
   protected:
    void prepare_room() override
    {
        // Face recognition on, kind 1 (gateway), in the settings files.
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.faceAiEnFlag = 1;
        adv.faceAiType = 1;
        save_sys_adv_cfg(&adv);
        testing::internal::GetCapturedStdout();
        root_.write("/opt/smp86xx/config/secrets",
                    std::string("md5_salt=TESTSALT12345\nmqtt_user=") + kBrokerUser +
                        "\nmqtt_password=" + kBrokerPassword + "\nai_token_key=AITESTKEY1234\n",
                    0600);
        TestCert ca = make_test_ca(root_.path(), "school-ca");
        TestCert cert = make_test_server_cert(root_.path(), ca, "127.0.0.1", "ai-server");
        root_.write("/opt/smp86xx/config/ai_ca.crt", root_.read(ca.cert.substr(root_.path().size())));
        root_.write("/opt/smp86xx/config/http_client", "ca_file=/opt/smp86xx/config/ai_ca.crt\n");

        gwPort_ = gw_.start("127.0.0.1", 0);
        ASSERT_GT(gwPort_, 0);
        gw_.script("POST", kSearch,
                   {200,
                    "{\"faces\":[{\"face_id\":\"f77\",\"similarity\":0.97,\"external_fields\":{\"userid\":\"u77\","
                    "\"author\":\"admin\",\"schoolname\":\"sch\"}}]}",
                    {},
                    0});
        ai_ = std::make_unique<FakeHttpServer>(cert.cert, cert.key);
        ai_->script("GET", "/api/ai/info", {200, "{\"status\":0,\"data\":{\"token\":\"gwtok\"}}", {}, 0});
        ai_->script("GET", "/api/ai/face-set-info",
                    {200,
                     "{\"status\":0,\"data\":[{\"type\":\"hwgateway\",\"area\":\"127.0.0.1:" + std::to_string(gwPort_) +
                         "\",\"face_sets\":\"set1\",\"schoolname\":\"sch\"}]}",
                     {},
                     0});
        ai_->script("POST", "/api/ai/face-list",
                    {200,
                     "{\"status\":0,\"data\":{\"userid\":\"u77\",\"faces\":[{\"faceid\":\"f77\",\"author\":"
                     "\"admin\",\"facetoken\":\"null\"}]}}",
                     {},
                     0});
        ASSERT_EQ(ai_->start("127.0.0.1", 443), 443);
    }
    void TearDown() override
    {
        ControllerRoom::TearDown();
        if (ai_) ai_->stop();
        gw_.stop();
    }
    size_t ai_requests(const std::string& path) const
    {
        size_t n = 0;
        for (const auto& r : ai_->requests()) n += r.path == path;
        return n;
    }
    // The room is on once a full status report says so.
    bool room_is_on()
    {
        return wait_until([&] {
            std::string status;
            return wait_status(&status) && status.find("\"state\": 1") != std::string::npos;
        });
    }

    std::unique_ptr<FakeHttpServer> ai_;
    FakeHttpServer gw_;
    int gwPort_ = 0;
};

TEST_F(FaceAiE2e, CameraFaceIsAuthenticatedThroughTheServer)
{
    ASSERT_TRUE(wait_online(nullptr));
    // The task fetches the gateway's key and location once the server is online.
    ASSERT_TRUE(wait_until([&] { return ai_requests("/api/ai/face-set-info") >= 1; }));
    settle();
    const std::string report = "{\"type\":0,\"faces\":[\"QUJD\"]}";
    // The receiver takes the report and closes without an answer.
    proc_run({"curl", "-s", "-o", "/dev/null", "-H", "Content-Type: application/json", "--data-binary", report,
              "http://127.0.0.1:8091/"});
    std::string request;
    ASSERT_TRUE(wait_for(kReportTopic, "IdentityAuthenticateRequest", 30000, &request));
    EXPECT_NE(request.find("u77"), std::string::npos) << request;
    auto searches = gw_.requests();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].target, kSearch);
    EXPECT_EQ(searches[0].header("App-Key"), "gwtok");

    ASSERT_TRUE(publish(kCtrlTopic, command("IdentityAuthenticateResult", token(kCtrlTopic), "3",
                                            "\"result\":1,\"authType\":3,\"authInfo\":\"\",\"userIdInfo\":\"u77\"")));
    ASSERT_TRUE(wait_until([&] { return ai_requests("/api/ai/face-list") >= 1; }));
    EXPECT_EQ(ai_->requests().back().body, "{ \"data\": { \"userid\": \"u77\" } }");
    EXPECT_TRUE(room_is_on());
}

}  // namespace

int main(int argc, char** argv)
{
    // A network namespace of our own: the broker, port 443 and the
    // controller's fixed ports live there.
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
