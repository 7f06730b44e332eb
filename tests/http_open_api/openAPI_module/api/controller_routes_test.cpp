// The controller routes over HTTP on loopback, with the real controller
// service behind them and a local-link peer recording what it sends: each
// request gives its envelope and exactly the listed frames.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/api/controller_routes.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/controller/control_link.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/product/common_module/utils/signing_key.h"
#include "tests/http_open_api/support/null_services.h"
#include "tests/http_open_api/support/test_link.h"
#include "tests/sim/local_link/local_link_sim.h"

namespace {

using Bodies = std::vector<std::string>;

// Only the token list is live here; the remaining calls of the interface fall back to NullAuth.
// The suite fills tokens once, before the server thread starts, so handlers can read it without a
// lock.
struct FakeAuth : testsupport::NullAuth {
    std::vector<std::string> tokens;
    std::vector<std::string> GetActiveToken() override { return tokens; }
};

// The answers are compared byte for byte, so member order, the lack of spaces and the UTF-8 text
// all count.
const char kOk[] = R"({"status":0,"message":"操作成功"})";
const char kBad[] = R"({"status":-4,"message":"参数错误"})";
const char kFail[] = R"({"status":-1,"message":"操作失败"})";
// Sent by post() behind each request as an end mark. No route in the table may produce this very
// body, or post() would take it for the mark and stop collecting too early.
const char kMarker[] = R"({"primative":"Marker"})";

// One simulator, one server and one token serve the whole suite, hence the static members; setting
// them up per test would mean a new link and a new port each time. Only the function that sends
// link frames is set anew per test. The peer's frame list keeps growing over the suite, which is
// why post() works with positions in it.
class ControllerRoutes : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        sim_ = new LocalLinkSim(0);
        ASSERT_TRUE(sim_->ok());
        ASSERT_TRUE(testlink::Connect(sim_->port()));
        // Starts from an empty registry, so that services another suite registered in the same
        // process don't answer here.
        manager::ClearServices();
        util::Jwt t;
        t.header = {{"alg", "HS256"}, {"typ", "JWT"}};
        // Issued five seconds ago, so the token doesn't lie in the future when the first request
        // comes. It is signed with the program's own key and also listed as active in auth_.
        t.claims = {{"iat", time(nullptr) - 5}, {"user", "admin"}};
        token_ = util::JwtEncode(t, util::SigningKey());
        auth_.tokens = {token_};
        // The registry is given plain pointers. Both objects have static lifetime and so outlive
        // the server, and both are registered before Serve() starts taking requests.
        manager::RegisterSrvAuthentication(&auth_);
        manager::RegisterSrvController(&controller::TheService());
        server_ = new api::ApiServer();
        // Port 0 lets the system pick a free one. The result is stored before the thread starts,
        // so post() can use it at once.
        port_ = server_->Bind("127.0.0.1", 0);
        thread_ = std::thread([] { server_->Serve(); });
    }
    static void TearDownTestSuite()
    {
        // The order matters: Stop() lets Serve() return, join() waits for that, and only then may
        // the server be deleted and the registry emptied, as a running handler could still use
        // both. The peer goes last, after the link to it is closed.
        server_->Stop();
        thread_.join();
        delete server_;
        manager::ClearServices();
        testlink::Close();
        delete sim_;
    }
    // Set for each test, because a test may put another function in its place.
    void SetUp() override { controller::SetControlLinkSend(testlink::Send); }
    void TearDown() override { controller::SetControlLinkSend(nullptr); }

    // The answer's body; the frames the peer got meanwhile land in frames.
    std::string post(const std::string& path, const std::string& body, Bodies* frames)
    {
        // Frames at this position and beyond belong to this request; those below it come from
        // earlier calls.
        size_t before = sim_->frames().size();
        httplib::Client c("127.0.0.1", port_);
        // Turns a hanging route into "no answer" instead of a stuck test run.
        c.set_read_timeout(5);
        auto r = c.Post(("/openapi" + path).c_str(), {{"Authorization", "Bearer " + token_}}, body, "application/json");
        // The mark goes straight through testlink::Send, not through the function given to the
        // controller, so it reaches the peer even when the test makes the controller's sends fail.
        // As it follows the route's own frames on the same link, its arrival shows that those are
        // in.
        EXPECT_EQ(testlink::Send(kMarker), "");
        frames->clear();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            auto got = sim_->frames();
            // The size check is needed since the last frame of an earlier call is a mark too. With
            // before = 4 and a route that sends one frame, the list grows to 6: index 4 is the
            // route's frame and index 5 the mark.
            if (got.size() > before && got.back().body == kMarker) {
                // Stops one short of the end to leave the mark out. A mark that doesn't come
                // within three seconds leaves frames empty.
                for (size_t i = before; i + 1 < got.size(); i++) frames->push_back(got[i].body);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Equal to none of the expected envelopes, so the caller's comparison fails and shows the
        // reason.
        if (!r) return "no answer";
        // Refused and failed commands answer 200 as well; the outcome is in the envelope's status
        // member.
        EXPECT_EQ(r->status, 200) << path;
        return r->body;
    }

    static LocalLinkSim* sim_;
    static FakeAuth auth_;
    static std::string token_;
    static api::ApiServer* server_;
    static int port_;
    static std::thread thread_;
};

LocalLinkSim* ControllerRoutes::sim_;
FakeAuth ControllerRoutes::auth_;
std::string ControllerRoutes::token_;
api::ApiServer* ControllerRoutes::server_;
int ControllerRoutes::port_;
std::thread ControllerRoutes::thread_;

}  // namespace

TEST_F(ControllerRoutes, RecordsRequiredMembersAndAnswers)
{
    // Asserts in SetUpTestSuite don't keep a test from running, so the port is checked before it
    // is used.
    ASSERT_GT(port_, 0);
    // The table is the contract of the routes: what a client sends, what it is told and what goes
    // out on the link. Cases with the same path stand together and vary one property of the body
    // at a time.
    struct Case {
        const char* path;
        // Raw text, so broken input can be sent too. Member names match in any case (PCPOWERON
        // works like pcPowerOn) and unknown members are dropped. An integer must be written
        // plainly and fit 32 bits: "1", 1.5, 1e0 and 2147483648 are refused. The older
        // device-poweron route accepts even text that isn't JSON.
        std::string body;
        // A missing required member gives kBad, as for broadcast-action without action. Where no
        // member is required, {} and null are accepted, while an empty body or an array is not.
        std::string answer;
        // Values may change on the way: volume 50 goes out as 31 and 100 as 63, which fits v * 63
        // / 100 in whole numbers, and an nfc type of 1 becomes 2. Frames of commands have sorted
        // keys with < and > escaped, whereas the v1 device-poweron frame keeps & as it is and ends
        // in a newline.
        Bodies frames;
    } cases[] = {
        {"/controller/pc-ctrl",
         R"({"data":{"pcPowerOn":1}})",
         kOk,
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":1})"}},
        {"/controller/pc-ctrl",
         R"({"data":{"PCPOWERON":1}})",
         kOk,
         {R"({"primative":"DeviceStateCtrl","pcPowerOn":1})"}},
        {"/controller/pc-ctrl", R"({"data":{}})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":null})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":{"pcPowerOn":"1"}})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":{"pcPowerOn":1.5}})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":{"pcPowerOn":1e0}})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":{"pcPowerOn":2147483648}})", kBad, {}},
        {"/controller/pc-ctrl", R"({"data":{"pcPowerOn":1,"primative":5}})", kBad, {}},
        {"/controller/main-volume", "", kBad, {}},
        {"/controller/main-volume", "[1]", kBad, {}},
        {"/controller/main-volume", "{}", kOk, {R"({"primative":"VolumeCtrl"})"}},
        {"/controller/main-volume", "null", kOk, {R"({"primative":"VolumeCtrl"})"}},
        {"/controller/main-volume",
         R"({"data":{"mainVolume":50,"extra":[1]}})",
         kOk,
         {R"({"primative":"VolumeCtrl","mainVolume":31})"}},
        {"/controller/mic-volume",
         R"({"data":{"micVolume":50}})",
         kOk,
         {R"({"primative":"VolumeCtrl","micVolume":31})"}},
        {"/controller/device-poweron", "not json at all", kOk, {R"({"primative":"DeviceStateCtrl","state":1})"}},
        {"/controller/device-poweroff", "", kOk, {R"({"primative":"DeviceStateCtrl","state":0})"}},
        {"/controller/device-disable", "", kOk, {R"({"primative":"DeviceStateCtrl","state":2})"}},
        {"/controller/projector-ctrl",
         R"({"data":{"projector2PowerOn":0}})",
         kOk,
         {R"({"primative":"DeviceStateCtrl","projector2PowerOn":0})"}},
        {"/controller/channel-switch",
         R"({"data":{"projectorChannelSource":2}})",
         kOk,
         {R"({"primative":"VideoChannelCtrl","projectorChannelSource":2})"}},
        {"/controller/broadcast-action", R"({"data":{"sessionID":9}})", kBad, {}},
        {"/controller/broadcast-action",
         R"({"data":{"action":2,"sessionID":9,"url":"x"}})",
         kOk,
         {R"({"primative":"BroadcastCtrl","action":2,"sessionID":0})"}},
        {"/controller/broadcast-volume", R"({"data":{"mainVolume":3}})", kBad, {}},
        {"/controller/broadcast-volume",
         R"({"data":{"broadcastVolume":100}})",
         kOk,
         {R"({"primative":"VolumeCtrl","broadcastVolume":63})"}},
        {"/controller/rf-ctrl", R"({"data":{"id":5}})", kBad, {}},
        {"/controller/rf-ctrl", R"({"data":{"id":5,"mode":1}})", kOk, {}},
        {"/controller/record-ctrl", R"({"data":{}})", kBad, {}},
        {"/controller/record-ctrl", R"({"data":{"cmd":2}})", kOk, {R"({"primative":"RecordCtrl","cmd":2})"}},
        {"/v1/controller/techDevice-ctrl",
         R"({"data":{"id":0,"type":1,"action":1}})",
         kOk,
         {R"({"primative":"DeviceStateCtrl","projectorPowerOn":1})"}},
        {"/v1/controller/techDevice-ctrl", R"({"data":{"id":0,"type":1,"action":1,"force":1}})", kBad, {}},
        {"/v1/controller/audio-output-ctrl",
         R"({"data":{"type":0,"mute":false}})",
         kOk,
         {R"({"primative":"VolumeCtrl","mainVolumeMute":0})"}},
        {"/v1/controller/magneticLock-ctrl",
         R"({"data":{"action":1}})",
         kOk,
         {R"({"primative":"MagneticLockCtrl","unlockAction":1})"}},
        {"/v1/controller/magneticLock-ctrl",
         R"({"data":{}})",
         kOk,
         {R"({"primative":"MagneticLockCtrl","unlockAction":0})"}},
        {"/v1/controller/videoMatrix-ctrl",
         R"({"data":{"input":3,"OUTPUT":2}})",
         kOk,
         {R"({"primative":"VideoChannelCtrl","previewChannelSource":3})"}},
        {"/v1/controller/nfc-detect", R"({"data":{"type":1}})", kBad, {}},
        {"/v1/controller/nfc-detect",
         R"({"data":{"type":1,"icCard":""}})",
         kOk,
         {R"({"primative":"NfcDetect","type":2,"icCard":""})"}},
        {"/v1/controller/reportAuxDev",
         R"({"data":{"devname":"a","id":"b","version":"c"}})",
         kOk,
         {R"({"primative":"ReportAuxDev"})"}},
        {"/v1/controller/troubles-report",
         R"({"data":{"pc":1,"audio":0}})",
         kOk,
         {R"({"primative":"ReportTroubles","pc":1,"audio":0})"}},
        {"/v1/controller/user-feedback",
         R"({"data":{"projector":1}})",
         kOk,
         {R"({"primative":"ReportUserFeedback","projector":1})"}},
        {"/v1/controller/device-poweron",
         R"({"data":{"type":3,"value":"q&r"}})",
         kOk,
         {"{\"primative\":\"NfcDetect\",\"type\":4,\"icCard\":\"q&r\"}\n"}},
        {"/v1/controller/device-poweron", R"({"data":{"Type":7}})", kOk, {}},
        {"/v1/controller/notify-action",
         R"({"data":{"type":1,"action":0}})",
         kOk,
         {R"({"primative":"DevNotifyActon","type":1,"action":0})"}},
        {"/v1/controller/rf-ctrl", R"({"data":{"command":[{"id":3}]}})", kBad, {}},
        {"/v1/controller/rf-ctrl", R"({"data":{"command":[3]}})", kBad, {}},
        {"/v1/controller/rf-ctrl", R"({"data":{}})", kOk, {R"({"primative":"RfDevCtrl","command":null})"}},
        {"/v1/controller/rf-ctrl",
         R"({"data":{"command":[{"id":3,"mode":2}]}})",
         kOk,
         {R"({"primative":"RfDevCtrl","command":[{"id":3,"command":10}]})"}},
        {"/v1/controller/get-baseinfo",
         "",
         R"({"status":0,"message":"操作成功","data":{"id":"","version":"","platform":"","devType":""}})",
         {}},
        {"/v1/controller/get-status", R"({"data":{"status":"all"}})", kBad, {}},
        {"/v3/controller/commands", R"({"data":{"primative":"GetStatus"}})", kOk, {R"({"primative":"GetStatus"})"}},
        {"/v3/controller/commands", "{}", kOk, {"null"}},
        {"/v3/controller/commands", "null", kOk, {"null"}},
        {"/v3/controller/commands", R"({"data":[1,2]})", kOk, {"[1,2]"}},
        {"/v3/controller/commands", "[1]", kBad, {}},
        {"/v3/controller/commands", "nope", kBad, {}},
        {"/v3/controller/commands",
         R"({"data":{"z":{"y":true,"x":null},"b":"<a>","a":1}})",
         kOk,
         {R"({"a":1,"b":"\u003ca\u003e","z":{"x":null,"y":true}})"}},
    };
    for (const auto& c : cases) {
        Bodies frames;
        EXPECT_EQ(post(c.path, c.body, &frames), c.answer) << c.path << " " << c.body;
        // Compares number, order and bytes of the frames. An empty list is a check as well: a
        // refused request must leave the link untouched.
        EXPECT_EQ(frames, c.frames) << c.path << " " << c.body;
    }
}

TEST_F(ControllerRoutes, AFrameTheLinkRefusesAnswersFailure)
{
    // Replaces what SetUp installed; TearDown takes it out again.
    controller::SetControlLinkSend(testlink::Refuse);
    Bodies frames;
    EXPECT_EQ(post("/controller/main-volume", R"({"data":{"mainVolume":50}})", &frames), kFail);
    // A bare number is valid data for this route, so the answer is kFail from the link and not
    // kBad from parsing.
    EXPECT_EQ(post("/v3/controller/commands", R"({"data":1})", &frames), kFail);
    EXPECT_TRUE(frames.empty());
}

// Numbers lose their spelling and any precision beyond a double: 18446744073709551615 would fit an
// unsigned 64-bit integer, yet comes out as 18446744073709552000. Plain digits are used from
// 0.000001 up to below 1e21, exponents outside that range. The last case shows that U+2028 and &
// are written as escapes within strings.
TEST(CanonicalJson, NumbersPassThroughADouble)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.0", "1"},
        {"1e2", "100"},
        {"-0.5", "-0.5"},
        {"0.000001", "0.000001"},
        {"0.0000001", "1e-7"},
        {"1e21", "1e+21"},
        {"123456789012345678901", "123456789012345680000"},
        {"18446744073709551615", "18446744073709552000"},
        {"3.141592653589793", "3.141592653589793"},
        {"1.5e300", "1.5e+300"},
        {"[\"\\u2028&\"]", "[\"\\u2028\\u0026\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(api::CanonicalJson(nlohmann::json::parse(c.first)), c.second) << c.first;
}
