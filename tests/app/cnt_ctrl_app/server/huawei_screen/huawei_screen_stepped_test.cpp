// The screen task's handlers run one message at a time against two fake
// screens on 127.0.0.2:443 and 127.0.0.3:443 (HTTPS, a CA made for the test);
// the timer and the projector hook post to the queue the test drains.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "app/cnt_ctrl_app/server/huawei_screen_http.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "tests/app/cnt_ctrl_app/server/huawei_screen/huawei_screen_fixture.h"
#include "tests/sim/fake_http/fake_http.h"

namespace {

using screen_test::Posted;
using screen_test::screen_cfg;

// Drives login, sleep check, power and input commands against two HTTPS servers and compares the
// requests they log with the state the handlers leave. A test stores settings with set_cfg, then
// calls run() for a single message, or timer() to let the real timer post to the queue and pump()
// empty it. A login takes three requests and leaves a token and a session id that later commands
// carry, so commands are run after it. Servers and gHuaWeiScreenData are indexed from 0, while
// state() and logged() take screen ids from 1.
const char* const kIp[2] = {"127.0.0.2", "127.0.0.3"};
const std::string kAction = "/action.cgi?ActionID=";
const std::string kSessionAnswer = "{\"success\":1}";
// Here data is a string that holds JSON, hence the doubled escapes; the token inside is T1.
const std::string kTokenAnswer = "{\"success\":1,\"data\":\"{\\\"acCSRFToken\\\":\\\"T1\\\"}\"}";

// An empty cookie text leaves out the Set-Cookie header, which is how a login without a session is
// played.
FakeHttpAnswer answer(const std::string& body, const std::string& cookie = "", int status = 200)
{
    FakeHttpAnswer a;
    a.status = status;
    a.body = body;
    if (!cookie.empty()) a.headers.push_back({"Set-Cookie", "SessionID=" + cookie + "; Path=/"});
    return a;
}

class ScreenSteppedTest : public screen_test::ScreenQueueTest {
   protected:
    void SetUp() override
    {
        // The base goes first: it empties the queue and resets screen state and timer counters
        // before anything here can use them.
        ScreenQueueTest::SetUp();
        ca_ = make_test_ca(root_.path(), "screen-ca");
        for (int i = 0; i < 2; i++) {
            start_fake(i, make_test_server_cert(root_.path(), ca_, kIp[i], "screen" + std::to_string(i)));
        }
        HttpClientSettings s;
        // Screens have a trust setting of their own, apart from the caFile used for other servers.
        s.screenCaFile = ca_.cert;
        s.timeoutS = 20;
        HttpClientSetSettings(s);
        StoreHooks hooks = {};
        hooks.SendMsgToHuaWeiScreen = SendMsgToHuaWeiScreen;
        // The control pass asks this hook which input the projector shows; the fixed 5 is what
        // leads to viewStatus 2 in the requests.
        hooks.cnt_get_prj_input_channel = [](int, int) { return 5; };  // CHNN4: HDMI1
        store_set_hooks(hooks);
        // Projector states are global, so both are set to off; a test that wants a screen awake
        // turns one on.
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
        sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    }
    // Hooks, settings and queue outlive the fixture. The settings also name a CA file under this
    // test's temporary root, so they must not stay in place.
    void TearDown() override
    {
        for (auto& f : fakes_) {
            if (f) f->stop();
        }
        store_set_hooks(StoreHooks{});
        HttpClientSetSettings(HttpClientSettings{});
        drain();
    }
    // A screen answering the login and the sleep check; other commands
    // succeed. action, when given, is answered with ans instead.
    void start_fake(int i, const TestCert& cert, const std::string& action = "", const FakeHttpAnswer& ans = {})
    {
        // The old server has to release the address and port before a new one can bind them. The
        // new object also starts with an empty log.
        if (fakes_[i]) fakes_[i]->stop();
        fakes_[i] = std::make_unique<FakeHttpServer>(cert.cert, cert.key);
        FakeHttpServer& f = *fakes_[i];
        // Scripted ahead of the standard answers, because for one action the earlier script is
        // served first.
        if (!action.empty()) f.script("POST", kAction + action, ans);
        f.script("POST", kAction + "WEB_RequestSessionIDAPI", answer(kSessionAnswer, "S1"));
        f.script("POST", kAction + "WEB_RequestCertificateAPI", answer(kTokenAnswer));
        f.script("POST", kAction + "WEB_ChangeSessionIDAPI", answer(kSessionAnswer, "S2"));
        f.script("POST", kAction + "WEB_IsSystemSleepAPI",
                 answer("{\"success\":1,\"data\":\"{\\\"isSystemSleep\\\":\\\"unsleep\\\"}\"}"));
        f.fallback(answer("{\"success\":1}"));
        // The screen settings hold an address but no port, so the fakes must listen on 443 itself.
        // On Linux a low port normally needs extra rights.
        ASSERT_EQ(f.start(kIp[i], 443), 443);
    }
    FakeHttpServer& fake(int i) { return *fakes_[i]; }
    // Runs one message of the task.
    void run(uint16_t type, std::vector<uint8_t> data = {})
    {
        tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MGMT, type, static_cast<uint32_t>(data.size()));
        if (!data.empty()) memcpy(msg->data, data.data(), data.size());
        testing::internal::CaptureStdout();
        HuaWeiScreenProcMsg(msg);
        // Output is collected over the whole test, so a check at the end can search everything the
        // handlers printed.
        out_ += testing::internal::GetCapturedStdout();
        FreeSvcMsg(msg);
    }
    // Runs what waits on the queue, and what that posts, until it is empty.
    void pump()
    {
        // A handler may post further messages, so the queue is drained again after each batch
        // until a drain comes back empty.
        for (std::vector<Posted> posted = drain(); !posted.empty(); posted = drain()) {
            for (const Posted& p : posted) run(p.type, p.data);
        }
    }
    // The timer calls are all made first and the messages handled afterwards, so a long run of
    // calls yields at most one message of each type.
    void timer(int calls)
    {
        for (int i = 0; i < calls; i++) proc_huawei_screen_timer();
        pump();
    }
    // The actions screen i received, in order.
    std::vector<std::string> actions(int i) const
    {
        std::vector<std::string> out;
        for (const auto& r : fakes_[i]->requests()) out.push_back(r.target.substr(kAction.size()));
        return out;
    }
    static eHuaWeiScreenStateType state(int id) { return sys_state_get_huawei_screen_power_state(id); }
    static bool logged(int id) { return sys_state_get_huawei_screen_login(id); }
    static std::vector<std::string> login_steps()
    {
        return {"WEB_RequestSessionIDAPI", "WEB_RequestCertificateAPI", "WEB_ChangeSessionIDAPI"};
    }

    TestCert ca_;
    std::unique_ptr<FakeHttpServer> fakes_[2];
    std::string out_;
};

// Follows the session through the login: the first request has no cookie, its answer sets S1 for
// the second and third, and the third answer sets S2 for the commands after it.
TEST_F(ScreenSteppedTest, LoginCarriesCookiesTokenAndPasswordOnlyOverTheSession)
{
    // The quote in the password shows that it is escaped in the request body.
    set_cfg(screen_cfg(0, 2, 1, 1, "p\"w"));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(logged(i + 1));
        const std::vector<FakeHttpRequest> log = fake(i).requests();
        ASSERT_EQ(actions(i), login_steps());
        EXPECT_EQ(log[0].header("Cookie"), "");
        EXPECT_EQ(log[0].body, "");
        EXPECT_EQ(log[1].body, "{\"user\":\"admin\",\"password\":\"p\\\"w\"}");
        EXPECT_EQ(log[1].header("Cookie"), "SessionID=S1;");
        EXPECT_EQ(log[1].header("'Content-Type'"), "'application/json','Cookie':SessionID=S1");
        EXPECT_EQ(log[2].header("Cookie"), "SessionID=S1;");
    }
    // Neither the password nor the token may appear in what the login printed.
    EXPECT_EQ(out_.find("p\"w"), std::string::npos);
    EXPECT_EQ(out_.find("T1"), std::string::npos);
    EXPECT_NE(out_.find("login..... ,id:1"), std::string::npos);
    // Commands carry the token and the new session.
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    const FakeHttpRequest check = fake(0).requests().back();
    EXPECT_EQ(check.target, kAction + "WEB_IsSystemSleepAPI");
    EXPECT_EQ(check.body, "{\"acCSRFToken\":\"T1\"}");
    EXPECT_EQ(check.header("Cookie"), "SessionID=S2;");
    // The answer "unsleep" is stored as the open state.
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
}

// The login goes by the control flag of each slot, while the check, the control pass and the
// commands go by the screen count. Screen 2 therefore has a session but receives nothing after it.
TEST_F(ScreenSteppedTest, ScreenNumOneLogsInBothButHandlesOnlyScreenOne)
{
    set_cfg(screen_cfg(0, 1, 1, 1));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    EXPECT_TRUE(logged(1));
    EXPECT_TRUE(logged(2));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT);  // projectors off: screen 1 goes to sleep
    // Screen id 0 addresses all screens, which with a count of one means screen 1.
    run(eHUAWEI_SCREEN_MSG_TYPE_OPEN, {0});
    run(eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL, {0, 2, 1});
    std::vector<std::string> want = login_steps();
    for (const char* a :
         {"WEB_IsSystemSleepAPI", "WEB_StartTermSleepAPI", "WEB_SystemWakeUpAPI", "WEB_SwitchPageForPcCam"})
        want.push_back(a);
    EXPECT_EQ(actions(0), want);
    EXPECT_EQ(actions(1), login_steps());
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
}

TEST_F(ScreenSteppedTest, ScreenNumFiveHandlesTwoScreens)
{
    set_cfg(screen_cfg(0, 5, 1, 1));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    for (int i = 0; i < 2; i++) {
        // Three login requests and one sleep check; the count of 5 is limited to the two slots.
        ASSERT_EQ(actions(i).size(), 4u) << i;
        EXPECT_EQ(actions(i).back(), "WEB_IsSystemSleepAPI") << i;
    }
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
}

TEST_F(ScreenSteppedTest, RefusedConnectionGoesOfflineAndIsRetriedFiveSecondsLater)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    fake(1).stop();
    // The fifth call posts the first login. Screen 2 refuses the connection, and that must not
    // keep screen 1 from logging in.
    timer(5);
    EXPECT_TRUE(logged(1));
    EXPECT_FALSE(logged(2));
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
    start_fake(1, make_test_server_cert(root_.path(), ca_, kIp[1], "screen1b"));
    // Calls 6 to 9 post nothing, so the restarted screen has seen no request yet.
    timer(4);
    EXPECT_TRUE(actions(1).empty());
    // Call 10 posts a login and then a sleep check, in that order, which is why the check already
    // has a token.
    timer(1);
    // Logged in; the sleep check of the same second finds it awake.
    std::vector<std::string> want = login_steps();
    want.push_back("WEB_IsSystemSleepAPI");
    EXPECT_EQ(actions(1), want);
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
    EXPECT_TRUE(logged(2));
}

// With power control set, a close sends the power-down request instead of the sleep command. The
// session ends with it, so the screen is marked offline and logged out, and the next login runs
// all three steps.
TEST_F(ScreenSteppedTest, CloseWithPowerControlPowersDownOnceAndLogsInAgain)
{
    set_cfg(screen_cfg(1, 2, 1, 0));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    run(eHUAWEI_SCREEN_MSG_TYPE_OPEN, {1});
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
    // Clears the login and wake-up requests, so the lists compared below begin at the power-down.
    fake(0).clear_log();
    run(eHUAWEI_SCREEN_MSG_TYPE_CLOSE, {1});
    EXPECT_EQ(actions(0), std::vector<std::string>{"WEB_RequestPowerDownAPI"});
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
    EXPECT_FALSE(logged(1));
    run(eHUAWEI_SCREEN_MSG_TYPE_CLOSE, {1});  // offline: dropped
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    std::vector<std::string> want = {"WEB_RequestPowerDownAPI"};
    for (const auto& a : login_steps()) want.push_back(a);
    EXPECT_EQ(actions(0), want);
    EXPECT_TRUE(logged(1));
    // Screen 2 is not under control and is not even logged in to.
    EXPECT_TRUE(actions(1).empty());
}

TEST_F(ScreenSteppedTest, SwitchToAllWithScreenTwoFailingTakesOnlyScreenTwoOffline)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    // This action had only the fallback answer so far, so the new script takes effect although the
    // server is already running.
    fake(1).script("POST", kAction + "WEB_SwitchPageForPcCam", answer("{\"success\":0}", "", 500));
    // Screen id 0 sends the switch to both screens; each result is handled on its own.
    run(eHUAWEI_SCREEN_MSG_TYPE_SWITCH_CHNL, {0, 2, 2});
    EXPECT_EQ(fake(0).requests().back().body, "{\"viewStatus\":2,\"acCSRFToken\":\"T1\"}");
    EXPECT_EQ(fake(1).requests().back().target, kAction + "WEB_SwitchPageForPcCam");
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
    // Going offline erases the token, so no later command can be sent with a stale one.
    EXPECT_EQ(gHuaWeiScreenData[1].tokenId[0], '\0');
    EXPECT_STREQ(gHuaWeiScreenData[0].tokenId, "T1");
}

// The password goes out in the second login request. A certificate that fails the check stops the
// login in the handshake, before even the first.
TEST_F(ScreenSteppedTest, UntrustedOrForeignCertificateKeepsThePasswordHome)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    const TestCert other = make_test_ca(root_.path(), "other-ca");
    // The first certificate has the right address and an unknown signer; the second has the
    // trusted signer but is made for the address of screen 1.
    const TestCert certs[] = {make_test_server_cert(root_.path(), other, kIp[1], "untrusted"),
                              make_test_server_cert(root_.path(), ca_, kIp[0], "foreign")};
    for (const TestCert& cert : certs) {
        start_fake(1, cert);
        // Puts the screens back to their starting state, so the second certificate is judged by a
        // fresh login and not by what the first one left.
        HuaWeiScreenResetState();
        run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
        EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OFFLINE) << cert.cert;
        EXPECT_FALSE(logged(2));
        EXPECT_EQ(fake(1).request_count(), 0u) << cert.cert;
    }
}

// Calls the login directly to see its return value: -1 when the screen answered but the login
// cannot go on, -2 when no connection was made.
TEST_F(ScreenSteppedTest, LoginFailuresEndWithMinusOne)
{
    set_cfg(screen_cfg(0, 2, 1, 0));
    struct Case {
        const char* name;
        const char* action;
        FakeHttpAnswer ans;
        size_t requests;
    };
    // The last number is how many requests are sent before the login gives up. A session id of 200
    // characters is refused like a missing one, after one request; faults in the third answer show
    // only after all three.
    const Case cases[] = {
        {"long session cookie", "WEB_RequestSessionIDAPI", answer(kSessionAnswer, std::string(200, 'a')), 1},
        {"no session cookie", "WEB_RequestSessionIDAPI", answer(kSessionAnswer), 1},
        {"refused login", "WEB_RequestCertificateAPI", answer("{\"success\":0}"), 2},
        {"third answer not json", "WEB_ChangeSessionIDAPI", answer("<html>", "S2"), 3},
        {"third status 403", "WEB_ChangeSessionIDAPI", answer(kSessionAnswer, "S2", 403), 3},
    };
    for (const Case& c : cases) {
        // A new server for each case starts its request count at 0.
        start_fake(0, make_test_server_cert(root_.path(), ca_, kIp[0], "screen0"), c.action, c.ans);
        testing::internal::CaptureStdout();
        EXPECT_EQ(huawei_screen_http_request_login(0), -1) << c.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fake(0).request_count(), c.requests) << c.name;
    }
    fake(0).stop();
    testing::internal::CaptureStdout();
    EXPECT_EQ(huawei_screen_http_request_login(0), -2);
    testing::internal::GetCapturedStdout();
}

// An answer with status 200 and success 0 counts as a failed command. It takes the screen offline
// and erases the session id.
TEST_F(ScreenSteppedTest, FailedCommandMakesTheNextPassStartAtRequestSessionId)
{
    set_cfg(screen_cfg(0, 2, 1, 0));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    fake(0).script("POST", kAction + "WEB_SystemWakeUpAPI", answer("{\"success\":0}"));
    run(eHUAWEI_SCREEN_MSG_TYPE_OPEN, {1});
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OFFLINE);
    EXPECT_EQ(gHuaWeiScreenData[0].newSessionId[0], '\0');
    fake(0).clear_log();
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    ASSERT_EQ(actions(0), login_steps());
    // An empty cookie shows that the old session S2 is not carried into the new login.
    EXPECT_EQ(fake(0).requests()[0].header("Cookie"), "");
    EXPECT_TRUE(logged(1));
}

TEST_F(ScreenSteppedTest, ControlPassFollowsTheProjectorAndItsInput)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    // Screen 2 has to report sleep from the start, so its server is replaced before the login;
    // screen 1 keeps the standard answer and reports that it is awake.
    start_fake(1, make_test_server_cert(root_.path(), ca_, kIp[1], "screen1"), "WEB_IsSystemSleepAPI",
               answer("{\"success\":1,\"data\":{\"isSystemSleep\":\"sleep\"}}"));
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_LOGIN);
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_CHECK_SLEEP);
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_CLOSE);
    fake(0).clear_log();
    fake(1).clear_log();
    // Only the projector of screen 2 is switched on, and a projector that is still opening already
    // counts as on. Screen 1 is awake with its projector off, screen 2 asleep with its projector
    // on, so the pass has to change both.
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    run(eHUAWEI_SCREEN_MSG_TYPE_TIMER_ACT);
    // Runs whatever the pass has posted, so that the input switch after the wake-up is on record
    // before the checks.
    pump();
    EXPECT_EQ(actions(0), std::vector<std::string>{"WEB_StartTermSleepAPI"});
    EXPECT_EQ(actions(1), (std::vector<std::string>{"WEB_SystemWakeUpAPI", "WEB_SwitchPageForPcCam"}));
    EXPECT_EQ(fake(1).requests().back().body, "{\"viewStatus\":2,\"acCSRFToken\":\"T1\"}");
    EXPECT_EQ(state(1), eHUAWEI_SCREEN_STATE_TYPE_CLOSE);
    EXPECT_EQ(state(2), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
}

}  // namespace
