// The controller program with two fake conference screens on 127.0.0.2:443
// and 127.0.0.3:443 (HTTPS, certificates for their addresses from a CA made
// for the test and named in the client settings), in a network namespace of
// the test's own. The one-second tick logs in to both, checks their sleep
// state and, with the projectors off, puts the awake screens to sleep.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/records/records.h"
#include "tests/e2e/mqtt/controller_room.h"
#include "tests/sim/fake_http/fake_http.h"
#include "tests/support/wait_until.h"

namespace {

// Runs the controller against two HTTPS servers that act as conference screens and checks the
// requests each one receives. prepare_room writes the screen records and the client settings, then
// scripts and starts the servers; the test waits until each has logged five requests and compares
// them. The scripted answers link the steps: session S1, token T1 and session S2 are handed out in
// turn and must reappear in later requests. Index i ties together the address in kIp, the
// configuration entry and the server.
const char* const kIp[2] = {"127.0.0.2", "127.0.0.3"};
const std::string kAction = "/action.cgi?ActionID=";

FakeHttpAnswer answer(const std::string& body, const std::string& cookie = "")
{
    FakeHttpAnswer a;
    a.body = body;
    // Without a cookie argument the header is left out, so the answer does not change the client's
    // session. With "S1" it reads "SessionID=S1; Path=/".
    if (!cookie.empty()) a.headers.push_back({"Set-Cookie", "SessionID=" + cookie + "; Path=/"});
    return a;
}

class HuaweiScreenE2e : public ControllerRoom {
   protected:
    void prepare_room() override
    {
        // Zeroed first because the struct is written to the file byte for byte, including unused
        // entries and the rest of the name fields.
        huaWeiScreenCfgInfo_t cfg = {};
        strcpy(cfg.userName, "admin");
        strcpy(cfg.passWord, "pw");
        cfg.screenNum = 2;
        for (int i = 0; i < 2; i++) {
            cfg.otherCfg[i].scrId = static_cast<uint8_t>(i + 1);
            cfg.otherCfg[i].isCtrl = 1;
            cfg.otherCfg[i].ip = 0x7F000002u + static_cast<uint32_t>(i);
        }
        root_.write(REC_PATH_HUAWEI_SCREEN, std::string(reinterpret_cast<const char*>(&cfg), sizeof cfg), 0600);
        const TestCert ca = make_test_ca(root_.path(), "screen-ca");
        // ca.cert starts with the root's own path, while root_.read takes a path inside the root,
        // so the prefix is cut off.
        root_.write("/opt/smp86xx/config/screen_ca.crt", root_.read(ca.cert.substr(root_.path().size())));
        root_.write("/opt/smp86xx/config/http_client", "screen_ca_file=/opt/smp86xx/config/screen_ca.crt\n");
        for (int i = 0; i < 2; i++) {
            const TestCert cert = make_test_server_cert(root_.path(), ca, kIp[i], "screen" + std::to_string(i));
            screens_[i] = std::make_unique<FakeHttpServer>(cert.cert, cert.key);
            FakeHttpServer& s = *screens_[i];
            s.script("POST", kAction + "WEB_RequestSessionIDAPI", answer("{\"success\":1}", "S1"));
            // The data member is a string that itself holds JSON, hence the double escaping; the
            // client has to parse it a second time to get T1.
            s.script("POST", kAction + "WEB_RequestCertificateAPI",
                     answer("{\"success\":1,\"data\":\"{\\\"acCSRFToken\\\":\\\"T1\\\"}\"}"));
            s.script("POST", kAction + "WEB_ChangeSessionIDAPI", answer("{\"success\":1}", "S2"));
            s.script("POST", kAction + "WEB_IsSystemSleepAPI",
                     answer("{\"success\":1,\"data\":\"{\\\"isSystemSleep\\\":\\\"unsleep\\\"}\"}"));
            // WEB_StartTermSleepAPI has no script of its own and gets this plain success answer.
            s.fallback(answer("{\"success\":1}"));
            ASSERT_EQ(s.start(kIp[i], 443), 443);
        }
    }
    void TearDown() override
    {
        ControllerRoom::TearDown();
        // A slot is still null if an assertion ended prepare_room before that server was made.
        for (auto& s : screens_) {
            if (s) s->stop();
        }
    }
    std::vector<std::string> actions(int i) const
    {
        std::vector<std::string> out;
        // Leaves only the action name, such as WEB_IsSystemSleepAPI. substr throws if a target is
        // shorter than the 21 characters of kAction.
        for (const auto& r : screens_[i]->requests()) out.push_back(r.target.substr(kAction.size()));
        return out;
    }

    std::unique_ptr<FakeHttpServer> screens_[2];
};

TEST_F(HuaweiScreenE2e, LoginSleepCheckAndSleepWithTheProjectorOff)
{
    const std::vector<std::string> want = {"WEB_RequestSessionIDAPI", "WEB_RequestCertificateAPI",
                                           "WEB_ChangeSessionIDAPI", "WEB_IsSystemSleepAPI", "WEB_StartTermSleepAPI"};
    for (int i = 0; i < 2; i++) {
        // The wait accepts more than five requests, since the controller's tick goes on while the
        // test looks.
        ASSERT_TRUE(wait_until([&] { return actions(i).size() >= want.size(); }, std::chrono::seconds(60))) << i;
    }
    for (int i = 0; i < 2; i++) {
        const std::vector<FakeHttpRequest> log = screens_[i]->requests();
        std::vector<std::string> got = actions(i);
        // Cuts off whatever came after the first five; the wait above ensures there are at least
        // that many.
        got.resize(want.size());
        ASSERT_EQ(got, want) << i;
        // No session exists before the first answer, so the first request must carry no cookie.
        EXPECT_EQ(log[0].header("Cookie"), "") << i;
        EXPECT_EQ(log[0].body, "") << i;
        EXPECT_EQ(log[1].body, "{\"user\":\"admin\",\"password\":\"pw\"}") << i;
        EXPECT_EQ(log[1].header("Cookie"), "SessionID=S1;") << i;
        // The single quotes are part of the header's name, and its value holds the content type
        // and the cookie in one string.
        EXPECT_EQ(log[1].header("'Content-Type'"), "'application/json','Cookie':SessionID=S1") << i;
        EXPECT_EQ(log[2].header("Cookie"), "SessionID=S1;") << i;
        // Requests 3 and 4 are the sleep check and the sleep command; both use the second session,
        // S2, with the token issued under S1.
        for (size_t k = 3; k < 5; k++) {
            EXPECT_EQ(log[k].body, "{\"acCSRFToken\":\"T1\"}") << i << k;
            EXPECT_EQ(log[k].header("Cookie"), "SessionID=S2;") << i << k;
        }
    }
    // The password never reaches the log.
    EXPECT_EQ(root_.read("/controller.out").find("\"pw\""), std::string::npos);
}

}  // namespace

// Enters the namespace before any test starts a server, and returns 1 without running a test if
// that fails.
int main(int argc, char** argv)
{
    // A network namespace of our own: port 443 and the controller's fixed
    // ports live there.
    if (!enter_room_namespace()) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
