// Publishers: which destinations and topics each one uses, in which order,
// and with which text. The two transports are replaced by recorders linked in
// place of the MQTT client and the local link, and the question whether
// anyone is connected by a switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/dev_state_json.h"
#include "app/cnt_ctrl_app/server/local_server_link.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/server/srv_requests.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "tests/app/cnt_ctrl_app/server/report_fixture.h"

namespace {

// One transmission as a recorder saw it. Both transports append to the same list, so the position
// in it also gives the order between the two.
struct Sent {
    std::string topic;  // empty: the local link
    std::string text;
    int qos;
    int retained;
};

// Held by both recorders and by take_sent() around each access to g_sent. The switch g_destination
// is a plain bool outside this lock, so change it only while no publisher runs.
std::mutex g_sentMutex;
std::vector<Sent> g_sent;
bool g_destination = true;

// The swap reads and empties the list in one locked step, so what one run sent cannot show up in
// the next.
std::vector<Sent> take_sent()
{
    std::lock_guard<std::mutex> lock(g_sentMutex);
    std::vector<Sent> s;
    s.swap(g_sent);
    return s;
}

}  // namespace

// The copy is bounded by messageLen and needs no terminating zero. The result is -1 on every call,
// so the texts and print lines expected below are those that follow this result.
int mqttPubTopic(const char* topic, int qos, int retainedFlag, const char* message, int messageLen)
{
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_sent.push_back(Sent{topic, std::string(message, static_cast<size_t>(messageLen)), qos, retainedFlag});
    return -1;
}

// The empty topic stored here is what the tests look for to recognise the local link. qos and
// retained do not apply and are filled with 0.
void SendDataToZEMP(const char* p_data, uint32_t data_len)
{
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_sent.push_back(Sent{"", std::string(p_data, data_len), 0, 0});
}

// SetUp does not reset the switch, so a test that turns it off has to turn it on again before it
// ends.
bool PubHasDestination()
{
    return g_destination;
}

namespace {

using report_test::text_of;

const char* const REPORT = "/tarvo/device/report/2800000001";

class PublishersTest : public report_test::ReportStoreTest {
   protected:
    void SetUp() override
    {
        // The store is initialised first, then the list is emptied, so records left from an
        // earlier test or made during the set-up do not count.
        ReportStoreTest::SetUp();
        take_sent();
    }
    // Runs pub with its print lines kept out of the test output.
    std::vector<Sent> run(const std::function<void()>& pub)
    {
        // The list is taken as soon as pub returns, so this sees only what pub sends before
        // returning. printed_ is overwritten by each run and has to be checked before the next
        // one.
        testing::internal::CaptureStdout();
        pub();
        printed_ = testing::internal::GetCapturedStdout();
        return take_sent();
    }
    std::string printed_;
};

// The publisher's last printed lines (after its generator's own) are the
// sent texts, each on a line of its own, once per destination.
testing::AssertionResult traced(const std::string& printed, const std::vector<Sent>& sent)
{
    // Only the end of the output is compared. For two destinations with text A the trace is
    // "A\nA\n", and generator lines before it are accepted, but a line printed after it fails the
    // match.
    std::string trace;
    for (const Sent& s : sent) trace += s.text + "\n";
    if (printed.size() >= trace.size() && printed.compare(printed.size() - trace.size(), trace.size(), trace) == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "printed:\n" << printed << "\nwant at the end:\n" << trace;
}

// Gives empty text when the key is absent or the text does not parse. The string belongs to the
// JSON object, so it is copied into k before the object is released.
std::string kind_of(const std::string& text)
{
    json_object* o = json_tokener_parse(text.c_str());
    json_object* v = nullptr;
    std::string k = json_object_object_get_ex(o, "primative", &v) ? json_object_get_string(v) : "";
    json_object_put(o);
    return k;
}

TEST_F(PublishersTest, StateGoesToTheLocalLinkThenTheReportTopic)
{
    // The expected text comes from calling the generator directly with the same mask. Nothing may
    // change the store between that call and the run, or the two texts would differ.
    const uint32_t mask = eDEV_ST_REP_TYPE_BRD_ST | eDEV_ST_REP_TYPE_RF_DEV_ST;
    const std::string expected = text_of(GenDevStateJson(mask));
    auto sent = run([&] { PubDeviceStateUpdateToServer(mask); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].topic, "");
    EXPECT_EQ(sent[0].text, expected);
    EXPECT_EQ(sent[1].topic, REPORT);
    EXPECT_EQ(sent[1].text, expected);
    EXPECT_EQ(sent[1].qos, 1);
    EXPECT_EQ(sent[1].retained, 0);
    // Stricter than traced(): the whole output is compared, so here no generator line may come
    // before the two copies.
    EXPECT_EQ(printed_, expected + "\n" + expected + "\n");

    const std::string full = text_of(GenDevStKeepAliveToSrvJson());
    sent = run(PubDeviceAllStateToServer);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].topic, "");
    EXPECT_EQ(sent[1].topic, REPORT);
    EXPECT_EQ(sent[1].text, full);
    EXPECT_TRUE(traced(printed_, sent));
}

TEST_F(PublishersTest, StateIsNotBuiltWhenNoOneIsConnected)
{
    // The count is compared as a difference, because tests that ran earlier in the same process
    // may already have raised it.
    const uint64_t before = DevStateTextsBuilt();
    g_destination = false;
    EXPECT_TRUE(run([] { PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_ALL); }).empty());
    EXPECT_TRUE(run(PubDeviceAllStateToServer).empty());
    EXPECT_EQ(DevStateTextsBuilt(), before);
    // The checks above are EXPECT, not ASSERT, so a failure there still reaches this line and the
    // switch does not stay off for later tests.
    g_destination = true;
    EXPECT_EQ(run(PubDeviceAllStateToServer).size(), 2u);
    EXPECT_EQ(DevStateTextsBuilt(), before + 1) << "the state is built once for both destinations";
}

TEST_F(PublishersTest, ReportTopicOnly)
{
    tTransparentTransmissionCmd tt{};
    tt.len = 1;
    // The literal holds nine bytes with its terminating zero; the call below passes a length of 8,
    // which covers the digits alone.
    const uint8_t card[] = "12345678";
    const uint8_t feedback[4] = {1, 2, 3, 4};
    struct Case {
        const char* kind;
        std::function<void()> pub;
    } cases[] = {
        {"ExtIoState", PubGpioStatToServer},
        {"IdentityAuthenticateRequest", [&] { PubDevIcAuthReq(1, 8, card); }},
        {"DevicePowerReport", PubDevicePowerReportToServer},
        {"ConfigSyncResult", [] { PubDeviceLogoPicSyncResultToServer(0); }},
        {"UserFeedback", [&] { PubDeviceUserFeedbackInfoToServer(feedback); }},
        {"ConfigSyncInfo", PubDeviceLogoPicSyncInfoToServer},
        {"AuxDevReport", PubDeviceAuxDevsToServer},
        {"IpCallRequest", [] { PubDevIpTalkReqToServer(63); }},
        {"QrcodeRequest", PubDevQrcodeReqToServer},
        {"SyncValueReport", [] { PubSyncValueReportToServer(1); }},
    };
    for (const Case& c : cases) {
        auto sent = run(c.pub);
        // ASSERT, because sent[0] is read next and an empty list would be indexed out of range.
        ASSERT_EQ(sent.size(), 1u) << c.kind;
        EXPECT_EQ(sent[0].topic, REPORT) << c.kind;
        EXPECT_EQ(kind_of(sent[0].text), c.kind);
        EXPECT_TRUE(traced(printed_, sent)) << c.kind;
    }
    // Kept out of the table because its topic is /iot/output/ plus the device id and not the
    // report topic. Its print lines are not checked.
    auto sent = run([&] { PubTransparentTransmissionResponseToServer(&tt); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].topic, "/iot/output/2800000001");
    EXPECT_EQ(kind_of(sent[0].text), "TTMsg");
}

TEST_F(PublishersTest, LocalLinkOnlyNeverPublishesOnMqtt)
{
    tDevNotifyReport notify{};
    notify.type = 6;
    struct Case {
        const char* kind;  // null: no message built yet
        std::function<void()> pub;
    } cases[] = {
        {"DevStatusUpdate", PubDevOnlineToLocalServer},
        {"ServerInfoConfig", PubDevNetCfgToLocalServer},
        {"DeviceStartType", PubDevStartTypeToLocalServer},
        {"PicUpgrade", PubPicUpgradeToLocalServer},
        {"ReportDevNotify", [&] { PubDevNotifyReportToLocalServer(notify); }},
        {nullptr, PubOpenApiAccountInfoToLocalServer},
    };
    for (const Case& c : cases) {
        auto sent = run(c.pub);
        // For the row with a null kind this is the only check: whatever was sent must have used
        // the local link, and sending nothing passes too.
        for (const Sent& s : sent) EXPECT_EQ(s.topic, "") << (c.kind ? c.kind : "account");
        if (c.kind == nullptr) continue;
        ASSERT_EQ(sent.size(), 1u) << c.kind;
        EXPECT_EQ(kind_of(sent[0].text), c.kind);
        EXPECT_TRUE(traced(printed_, sent)) << c.kind;
    }
}

TEST_F(PublishersTest, ConfigTypesWithoutAMessageSendNothing)
{
    // For these type values neither recorder may be called, so the shared list has to stay empty.
    for (int type : {5, 13, 14, 16, 19, 20, 21}) {
        EXPECT_TRUE(run([type] { PubDeviceCfgToServer(type); }).empty()) << type;
    }
}

TEST_F(PublishersTest, IotListAsPlainTextOnTheIotTopic)
{
    // No list file has been written yet, and the message still goes out with an empty array. The
    // text has no spaces, unlike the spaced form compared elsewhere.
    auto sent = run(PubThirdRfDevCfgToServer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].topic, "/tarvo/device/report/2800000001/IotCfg");
    EXPECT_EQ(sent[0].text, "{\"primative\":\"IotCfg\",\"iots\":[]}");
    EXPECT_TRUE(traced(printed_, sent));

    // No reload stands between this write and the next run, so the publisher has to pick up the
    // new content by itself. The array appears unchanged under iots.
    root_.write("/opt/smp86xx/config/thirdRfDeviceCfgJson", "[{\"id\":1,\"name\":\"fan\"}]");
    sent = run(PubThirdRfDevCfgToServer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "{\"primative\":\"IotCfg\",\"iots\":[{\"id\":1,\"name\":\"fan\"}]}");
}

TEST_F(PublishersTest, ConfigToBothPrintedOncePerDestination)
{
    auto sent = run([] { PubDeviceCfgToServer(-1); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(kind_of(sent[0].text), "Config");
    EXPECT_EQ(sent[1].text, sent[0].text);
    EXPECT_TRUE(traced(printed_, sent));
}

// Passwords of published settings go out as they are and are printed masked.
TEST_F(PublishersTest, PasswordsMaskedInThePrintedCopy)
{
    // The structs start zeroed and the lengths given to memcpy leave out the terminating zero, so
    // the zeros after each text are what end it.
    huaWeiScreenCfgInfo_t scr{};
    memcpy(scr.userName, "admin", 5);
    memcpy(scr.passWord, "s3cret-screen", 13);
    save_huawei_screen_cfg(reinterpret_cast<const uint8_t*>(&scr));
    tOpenApiAccountInfo account{};
    memcpy(account.account, "api", 3);
    memcpy(account.signPass, "s3cret-sign", 11);
    save_open_api_account_cfg(&account);

    struct Case {
        std::function<void()> pub;
        const char* secret;
        const char* key;
    } cases[] = {
        {PubHuaWeiScreenCfgToServer, "s3cret-screen", "\"passWord\": \"********\""},
        {PubOpenApiAccountInfoToLocalServer, "s3cret-sign", "\"signPass\": \"********\""},
    };
    // Three checks belong together: the secret is in the sent text, it is absent from the printed
    // one, and the masked key is printed. Without the last, a publisher that printed nothing would
    // pass.
    for (const Case& c : cases) {
        auto sent = run(c.pub);
        ASSERT_EQ(sent.size(), 1u) << c.key;
        EXPECT_NE(sent[0].text.find(c.secret), std::string::npos) << sent[0].text;
        EXPECT_EQ(printed_.find(c.secret), std::string::npos) << printed_;
        EXPECT_NE(printed_.find(c.key), std::string::npos) << printed_;
    }
}

// The wire keeps the token; the printed copy hides it. ts is sign-extended
// from 32 bits.
TEST_F(PublishersTest, LoginTokenMaskedInThePrintedCopy)
{
    const char* token = "9f86d081884c7d659a2feaa0c55ad015";
    // 0xFFFFFFFF has all 32 low bits set, which read as a signed 32-bit number is -1; a 64-bit
    // time_t printed directly would show 4294967295.
    auto sent = run([&] { PubWebLoginPwdTokenToServer(token, static_cast<time_t>(0xFFFFFFFFu)); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].topic, REPORT);
    EXPECT_EQ(sent[0].text, std::string("{ \"primative\": \"ApplyTokenResult\", \"code\": 0, \"encipher\": 1, "
                                        "\"pToken\": \"") +
                                token + "\", \"ts\": -1 }");
    EXPECT_EQ(printed_.find(token), std::string::npos);
    // The whole output is compared, prefix included, so an extra line would fail here as well.
    EXPECT_EQ(printed_,
              "PubWebLoginRsqMsg:{ \"primative\": \"ApplyTokenResult\", \"code\": 0, \"encipher\": 1, "
              "\"pToken\": \"********\", \"ts\": -1 }\n");

    // 1700000000 is below 2147483647, the largest signed 32-bit value, so it comes out unchanged.
    sent = run([&] { PubWebLoginPwdTokenToServer(token, 1700000000); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].text.find("\"ts\": 1700000000 }"), std::string::npos);
}

}  // namespace
