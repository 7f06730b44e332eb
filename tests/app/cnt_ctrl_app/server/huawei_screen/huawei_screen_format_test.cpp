// Conference screens without a network: the settings bytes, the request
// bodies, the answer parse, the session cookie, the timer and the projector
// hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/huawei_screen_http.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "tests/app/cnt_ctrl_app/server/huawei_screen/huawei_screen_fixture.h"

namespace {

using screen_test::Posted;
using screen_test::screen_cfg;

// Checks the parts of the screen control that need no server: how settings are stored, how
// requests are worded, how answers and cookies are read, and which messages the timer and the
// projector commands produce. Messages are observed either through a store hook that records them
// or by draining the real queue, and some are then handed to HuaWeiScreenProcMsg by hand. The
// store hooks and timer counters outlive a test, so tests reset the counters before use and clear
// the hooks after it.
class ScreenFormatTest : public screen_test::ScreenQueueTest {};

// The file is the settings structure byte for byte: two texts of 32 bytes, 4 bytes with power
// control and screen count, then two slots of 8 bytes, 84 in all. A change to the structure
// changes the format of files already stored.
TEST_F(ScreenFormatTest, SettingsBytesOfPowerControlAndTwoScreens)
{
    huaWeiScreenCfgInfo_t cfg = screen_cfg(1, 2, 1, 1);
    cfg.otherCfg[1].scrId = 2;
    set_cfg(cfg);
    const std::string file = root_.read(REC_PATH_HUAWEI_SCREEN);
    ASSERT_EQ(file.size(), 84u);
    const std::vector<uint8_t> tail(file.begin() + 64, file.end());
    const std::vector<uint8_t> want = {0x01, 0x02, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00,
                                       0x00, 0x7F, 0x02, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x7F};
    EXPECT_EQ(tail, want);
    EXPECT_EQ(file.substr(0, 6), std::string("admin\0", 6));
}

TEST_F(ScreenFormatTest, ShortFileLeavesNoScreenAndFiveScreensCountAsTwo)
{
    huaWeiScreenCfgInfo_t cfg = screen_cfg(0, 5, 1, 1);
    const std::string bytes(reinterpret_cast<const char*>(&cfg), sizeof cfg);
    // One byte short of 84. The file is refused as a whole, and the settings read back as zero.
    root_.write(REC_PATH_HUAWEI_SCREEN, bytes.substr(0, 83), 0600);
    testing::internal::CaptureStdout();
    load_huawei_screen_cfg();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:  "), std::string::npos) << out;
    EXPECT_EQ(sys_cfg_get_huawei_screen_cfg().screenNum, 0);
    EXPECT_EQ(sys_cfg_get_huawei_screen_cfg().otherCfg[0].isCtrl, 0);

    root_.write(REC_PATH_HUAWEI_SCREEN, bytes, 0600);
    load_huawei_screen_cfg();
    // The count of 5 is accepted on loading; huawei_screen_num limits it to the two slots there
    // are.
    EXPECT_EQ(huawei_screen_num(sys_cfg_get_huawei_screen_cfg()), 2);
    // A text filling its 32 bytes is read with 31 characters.
    memset(cfg.userName, 'u', sizeof cfg.userName);
    EXPECT_EQ(huawei_screen_cfg_text(cfg.userName), std::string(31, 'u'));
}

// The bodies are compared as exact text, so member order and the absence of spaces count. A quote
// in a password is escaped, while a slash stays bare.
TEST(ScreenBodies, LoginAndCommandBodiesAreCompactJson)
{
    EXPECT_EQ(huawei_screen_login_body("admin", "pw"), "{\"user\":\"admin\",\"password\":\"pw\"}");
    EXPECT_EQ(huawei_screen_login_body("admin", "p\"w"), "{\"user\":\"admin\",\"password\":\"p\\\"w\"}");
    EXPECT_EQ(huawei_screen_login_body("a/b", "x"), "{\"user\":\"a/b\",\"password\":\"x\"}");
    // The input argument plays no part in a sleep command; the body holds the token alone.
    EXPECT_EQ(huawei_screen_cmd_body(eHUAWEI_SCREEN_WEB_API_SLEEP, 0, "T1"), "{\"acCSRFToken\":\"T1\"}");
    EXPECT_EQ(huawei_screen_cmd_body(eHUAWEI_SCREEN_WEB_API_SWITCH_CHNL, eHUAWEI_SCREEN_INPUT_TYPE_HDMI1, "T1"),
              "{\"viewStatus\":2,\"acCSRFToken\":\"T1\"}");
}

// One answer with the expected return value and texts; an empty token or sleep means that the
// field must stay empty.
struct ParseCase {
    const char* name;
    const char* answer;
    int result;
    const char* token;
    const char* sleep;
};

// The member data may be an object or a string that itself holds JSON, and both forms must give
// the same fields.
TEST(ScreenParse, TokenAndSleepTextFromData)
{
    // 128 characters plus the terminator need 129 bytes. Such a token is left out rather than cut,
    // yet the result is still 0, so a caller cannot take 0 as proof of a token.
    const std::string longToken(128, 'k');
    const std::string longAnswer = "{\"success\":1,\"data\":{\"acCSRFToken\":\"" + longToken + "\"}}";
    // In "word scan" data is not valid JSON, but the token is still found by its name and the
    // result is 0 despite success 0. In "no success" the member is missing, and the answer is
    // refused although it holds a token.
    const ParseCase cases[] = {
        {"json text", "{\"success\":1,\"data\":\"{\\\"acCSRFToken\\\":\\\"T1\\\"}\"}", 0, "T1", ""},
        {"object", "{\"success\":1,\"data\":{\"acCSRFToken\":\"T2\"}}", 0, "T2", ""},
        {"spaced", "{\"success\":1,\"data\":\"{ \\\"acCSRFToken\\\" : \\\"T3\\\" }\"}", 0, "T3", ""},
        {"members after", "{\"success\":1,\"data\":\"{\\\"acCSRFToken\\\":\\\"T4\\\",\\\"x\\\":1}\"}", 0, "T4", ""},
        {"word scan", "{\"success\":0,\"data\":\"acCSRFToken\\\":\\\"T5\\\"} rest\"}", 0, "T5", ""},
        {"unsleep", "{\"success\":1,\"data\":\"{\\\"isSystemSleep\\\":\\\"unsleep\\\"}\"}", 0, "", "unsleep"},
        {"sleep", "{\"success\":1,\"data\":{\"isSystemSleep\":\"sleep\"}}", 0, "", "sleep"},
        {"success 0", "{\"success\":0}", -1, "", ""},
        {"success 0 empty data", "{\"success\":0,\"data\":{}}", -1, "", ""},
        {"no success", "{\"data\":{\"acCSRFToken\":\"T6\"}}", -1, "", ""},
        {"not json", "<html>", -1, "", ""},
        {"token too long", longAnswer.c_str(), 0, "", ""},
    };
    for (const ParseCase& c : cases) {
        // Cleared for each case, so a token from the case before cannot satisfy the check.
        tHuaWeiScreenDataInfo info = {};
        testing::internal::CaptureStdout();
        const int r = ParseHuaWeiScreenDataFromJson(c.answer, &info);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_STREQ(info.tokenId, c.token) << c.name;
        EXPECT_STREQ(info.isSytemSleep, c.sleep) << c.name;
    }
}

// The name has to match in full, so SessionIDX is not taken, and the cookie is found on whichever
// line it stands. An empty value is refused.
TEST(ScreenCookie, SessionIdIsTheValueOfTheCookieNamedSessionId)
{
    char out[128] = {};
    EXPECT_EQ(huawei_screen_session_id_from_cookies("127.0.0.2\tFALSE\t/\tFALSE\t0\tOther\tX\n"
                                                    "127.0.0.2\tFALSE\t/\tFALSE\t0\tSessionID\tS1",
                                                    out),
              0);
    EXPECT_STREQ(out, "S1");
    EXPECT_EQ(huawei_screen_session_id_from_cookies("127.0.0.2\tFALSE\t/\tFALSE\t0\tSessionIDX\tS9", out), -1);
    // 128 characters leave no room for the terminator in out, so the id is refused and not
    // shortened.
    const std::string longId = "127.0.0.2\tFALSE\t/\tFALSE\t0\tSessionID\t" + std::string(128, 'a');
    EXPECT_EQ(huawei_screen_session_id_from_cookies(longId.c_str(), out), -1);
    EXPECT_EQ(huawei_screen_session_id_from_cookies("127.0.0.2\tFALSE\t/\tFALSE\t0\tSessionID\t", out), -1);
}

// The timer posts through the store hook; the test records the order.
std::vector<std::pair<int, uint16_t>> g_timerPosts;
// Number of the current timer call. It is global because the hook lambda captures nothing and
// still has to record it.
int g_timerCall = 0;

TEST(ScreenTimer, LoginEveryFiveCheckEveryTenActEveryFifteen)
{
    StoreHooks hooks = {};
    hooks.SendMsgToHuaWeiScreen = [](uint16_t type, uint16_t src, const void*, uint32_t) {
        EXPECT_EQ(src, eMSG_SRC_TYPE_TIMER);
        g_timerPosts.push_back({g_timerCall, type});
        return 0;
    };
    store_set_hooks(hooks);
    // The counters carry over from earlier tests; without the reset the first login would not fall
    // on call 5.
    huawei_screen_timer_reset();
    for (g_timerCall = 1; g_timerCall <= 30; g_timerCall++) proc_huawei_screen_timer();
    store_set_hooks(StoreHooks{});
    // Type 3 is the login, 2 the sleep check and 4 the control pass. Where they fall together, as
    // on call 30, the order is 3, 2, 4, so a login comes before the commands that need its token.
    const std::vector<std::pair<int, uint16_t>> want = {{5, 3},  {10, 3}, {10, 2}, {15, 3}, {15, 4}, {20, 3},
                                                        {20, 2}, {25, 3}, {30, 3}, {30, 2}, {30, 4}};
    EXPECT_EQ(g_timerPosts, want);
}

// Sixty calls make 12 logins, 6 checks and 4 control passes due, 22 messages; only the first of
// each type may wait on the queue.
TEST_F(ScreenFormatTest, SilentScreenKeepsAtMostOneTimerMessageOfEachType)
{
    StoreHooks hooks = {};
    hooks.SendMsgToHuaWeiScreen = SendMsgToHuaWeiScreen;
    store_set_hooks(hooks);
    for (int i = 0; i < 60; i++) proc_huawei_screen_timer();
    store_set_hooks(StoreHooks{});
    std::vector<Posted> posted = drain();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].type, 3);
    EXPECT_EQ(posted[1].type, 2);
    EXPECT_EQ(posted[2].type, 4);
    // Once handled, a type is posted again.
    set_cfg(screen_cfg(0, 0, 0, 0));
    for (const Posted& p : posted) {
        tSvcMsg* msg = AllocSvcMsg(p.src, p.type, 0);
        HuaWeiScreenProcMsg(msg);
        FreeSvcMsg(msg);
    }
    EXPECT_EQ(SendMsgToHuaWeiScreen(3, eMSG_SRC_TYPE_TIMER, nullptr, 0), 0);
    EXPECT_EQ(drain().size(), 1u);
    // drain() only took the message off the queue. Handling it too leaves no login outstanding for
    // the next test.
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_TIMER, 3, 0);
    HuaWeiScreenProcMsg(msg);
    FreeSvcMsg(msg);
}

// The first argument picks the projector, 0 for screen 1 and 1 for screen 2; the second is the
// command. Eight calls give six messages, because projector 2 and command 6 do not exist.
TEST_F(ScreenFormatTest, ProjectorHookPostsTheScreenMessage)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    proc_huawei_screen_ctrl_http_req(1, 5);  // HDBaseT projector, CHNN4
    proc_huawei_screen_ctrl_http_req(0, 0);  // OPEN
    proc_huawei_screen_ctrl_http_req(0, 1);  // CLOSE
    proc_huawei_screen_ctrl_http_req(0, 3);  // CHNN2
    proc_huawei_screen_ctrl_http_req(0, 2);  // CHNN1
    proc_huawei_screen_ctrl_http_req(0, 4);  // CHNN3
    proc_huawei_screen_ctrl_http_req(2, 0);
    proc_huawei_screen_ctrl_http_req(0, 6);
    std::vector<Posted> posted = drain();
    ASSERT_EQ(posted.size(), 6u);
    // The first data byte is the screen id. For a switch, type 5, the last byte follows the
    // channel: CHNN1 gives 0, CHNN2 gives 1, CHNN3 and CHNN4 both give 2.
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> want = {
        {5, {2, 2, 2}}, {1, {1}}, {0, {1}}, {5, {1, 2, 1}}, {5, {1, 2, 0}}, {5, {1, 2, 2}}};
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(posted[i].src, eMSG_SRC_TYPE_MGMT) << i;
        EXPECT_EQ(posted[i].type, want[i].first) << i;
        EXPECT_EQ(posted[i].data, want[i].second) << i;
    }
    // Screen 2 is no longer under control, so a command for its projector posts nothing.
    set_cfg(screen_cfg(0, 2, 1, 0));
    proc_huawei_screen_ctrl_http_req(1, 0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(ScreenFormatTest, ShortOrForeignScreenMessagesAreDropped)
{
    set_cfg(screen_cfg(0, 2, 1, 1));
    // Screen 1 is logged in and open, since an offline screen would drop a command anyway and hide
    // a missing check.
    sys_state_set_huawei_screen_login(1, true);
    sys_state_set_huawei_screen_power_state(1, eHUAWEI_SCREEN_STATE_TYPE_OPEN);
    // In turn: no screen id, screen id 3, a switch with two of its three bytes, and a switch for
    // screen id 7.
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> bad = {{1, {}}, {0, {3}}, {5, {1, 2}}, {5, {7, 2, 0}}};
    for (const auto& b : bad) {
        tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MGMT, b.first, static_cast<uint32_t>(b.second.size()));
        if (!b.second.empty()) memcpy(msg->data, b.second.data(), b.second.size());
        testing::internal::CaptureStdout();
        HuaWeiScreenProcMsg(msg);
        const std::string out = testing::internal::GetCapturedStdout();
        FreeSvcMsg(msg);
        EXPECT_NE(out.find("Error:  "), std::string::npos) << b.first;
        EXPECT_EQ(out.find("API:"), std::string::npos) << out;
    }
    EXPECT_EQ(sys_state_get_huawei_screen_power_state(1), eHUAWEI_SCREEN_STATE_TYPE_OPEN);
}

}  // namespace
