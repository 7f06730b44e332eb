// The device-state cache fed with "DevStatusUpdate" bodies, and the legacy
// status view built from it.
#include <gtest/gtest.h>

#include <string>

#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/status_cache.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace {

// Pads the given entries with offline ones to the fixed list length of 30. The argument must be
// empty or hold exactly three entries, because the loop assumes three without counting.
std::string rf30(const std::string& first)
{
    std::string s = "[" + first;
    const std::string off = "{\"id\":0,\"mode\":0,\"disLocal\":false,\"online\":false}";
    // Three entries leave 27 fillers, none leaves 30. While s is just the bracket its size is 1,
    // so no leading comma is written.
    for (int i = 0; i < 30 - (first.empty() ? 0 : 3); i++) s += std::string(s.size() > 1 ? "," : "") + off;
    return s + "]";
}

// A snapshot's device state as the main program sends it (trimmed to the
// members the cache keeps, plus some it ignores).
const char kSnapshot[] = R"({"primative":"DevStatusUpdate","state":1,"broadcastId":0,"broadcastVol":64,
  "broadcastState":1,"sessionID":7,"taskType":2,"taskName":"早读","fileName":"a<b>.ts","qrcodeUrl":"",
  "errorCode":0,"troubleReport":5,"temperature":25,"humidity":40,
  "env":{"light":300,"pm2dot5":12,"co2":450,"noise":35,"tvoc":1,"ch2o":2,"pm10":9},
  "micChargeStub":{"devSt":"1","micAlarmState":1,"id":"5","type":1},"onlineMicphone":[],
  "recordInfo":{"state":2},
  "centrolController":{"previewChannel":2,"projectorChannel":3,"projectorState":1,"lampState":0,
   "projector1State":0,"projector1lampState":0,"screenState":[{"id":1,"state":2}],"extPowerState":1,
   "pcState":1,"micState":1,"mainAudMute":0,"micAudVol":32,"mainAudVol":63,"audioSource":1,"ipCall":0,
   "authType":0,"authInfo":"","rfDevState":[{"id":2,"state":65,"command":1},{"id":3,"state":5,"command":0},
   {"id":4,"state":0,"command":0}]}})";

}  // namespace

TEST(OapiStatusCache, GoldenViews)
{
    controller::StatusCache cache;
    // Before the first merge the RF list is null, not 30 entries, and the broadcast task members
    // are absent.
    EXPECT_EQ(cache.LegacyView().dump(),
              "{\"systemState\":0,\"previewChannel\":0,\"projectorChannel\":0,\"ProjectorState\":0,"
              "\"projector2State\":0,\"pcState\":0,\"micState\":0,\"micAudVol\":0,\"mainAudVol\":0,\"mainAudMute\":0,"
              "\"broadcastState\":0,\"broadcastVol\":0,\"qrcodeUrl\":\"\",\"recordState\":{\"state\":0,\"ext_cmd\":0},"
              "\"temperature\":0,\"humidity\":0,\"noise\":0,\"pm2dot5\":0,\"light\":0,\"co2\":0,\"tvoc\":0,"
              "\"ch2o\":0,\"rfDevState\":null}");

    ASSERT_TRUE(cache.Merge(nlohmann::json::parse(kSnapshot)));
    // Volumes become percent: 63 gives 100, 32 gives 50, and 64 is capped at 100. RF state 65 is
    // 64 + 1 and shows as mode 1, state 5 as mode 5 with disLocal set, state 0 as offline.
    EXPECT_EQ(cache.LegacyView().dump(),
              "{\"systemState\":1,\"previewChannel\":2,\"projectorChannel\":3,\"ProjectorState\":1,"
              "\"projector2State\":0,\"pcState\":1,\"micState\":1,\"micAudVol\":50,\"mainAudVol\":100,"
              "\"mainAudMute\":0,\"broadcastState\":1,\"broadcastTaskType\":2,\"broadcastTaskName\":\"早读\","
              "\"broadcastFileName\":\"a<b>.ts\",\"broadcastVol\":100,\"qrcodeUrl\":\"\","
              "\"recordState\":{\"state\":2,\"ext_cmd\":0},\"temperature\":25,\"humidity\":40,\"noise\":35,"
              "\"pm2dot5\":12,\"light\":300,\"co2\":450,\"tvoc\":1,\"ch2o\":2,\"rfDevState\":" +
                  rf30("{\"id\":2,\"mode\":1,\"disLocal\":false,\"online\":true},"
                       "{\"id\":3,\"mode\":5,\"disLocal\":true,\"online\":true},"
                       "{\"id\":4,\"mode\":0,\"disLocal\":false,\"online\":false}") +
                  "}");
    // The values checked here are kept in the cache but have no member in the legacy view.
    // troubleReport 5 is binary 101, so two flags are set.
    controller::systemStatus s = cache.Get();
    EXPECT_EQ(s.MicAlarmState, 1);
    EXPECT_EQ(s.ScreenState.size(), 1u);
    EXPECT_EQ(s.Trouble.System, 1);
    EXPECT_EQ(s.Trouble.Pc, 0);
    EXPECT_EQ(s.Trouble.Audio, 1);
    EXPECT_EQ(s.Trouble.LectureTable, 0);
}

TEST(OapiStatusCache, MergeKeepsWhatIsNotSent)
{
    controller::StatusCache cache;
    ASSERT_TRUE(cache.Merge(nlohmann::json::parse(kSnapshot)));
    // Only "online": everything else stays.
    ASSERT_TRUE(cache.Merge({{"primative", "DevStatusUpdate"}, {"online", true}}));
    // A local copy: it has to be fetched again after each merge.
    controller::systemStatus s = cache.Get();
    EXPECT_TRUE(s.Online);
    EXPECT_EQ(s.MainAudVol, 100);
    EXPECT_EQ(s.RfDevState[0].ID, 2);
    // An empty RF list: 30 offline entries with id 0.
    ASSERT_TRUE(cache.Merge(nlohmann::json::parse(R"({"centrolController":{"rfDevState":[]}})")));
    s = cache.Get();
    ASSERT_EQ(s.RfDevState.size(), 30u);
    // Id 0 instead of 2 shows that an empty list replaces the old entries, while a missing list
    // keeps them.
    EXPECT_EQ(s.RfDevState[0].ID, 0);
    EXPECT_FALSE(s.RfDevState[0].Online);
    // More than 30 reports: the first 30 count.
    nlohmann::json many = nlohmann::json::array();
    // Ids run from 100 to 134, so index 29 must hold 129 and the last five are dropped.
    for (int i = 0; i < 35; i++) many.push_back({{"id", i + 100}, {"state", 1}});
    ASSERT_TRUE(cache.Merge({{"centrolController", {{"rfDevState", many}}}}));
    s = cache.Get();
    ASSERT_EQ(s.RfDevState.size(), 30u);
    EXPECT_EQ(s.RfDevState[29].ID, 129);
}

TEST(OapiStatusCache, WrongTypesDropTheWholeMessage)
{
    // Each row starts with a valid state that must not get through. 256 is one past an 8-bit value
    // and 2147483648 one past the largest signed 32-bit value; a number does not pass for a
    // boolean.
    const char* bad[] = {
        R"({"state":2,"troubleReport":"5"})",
        R"({"state":2,"centrolController":{"rfDevState":[{"id":2,"state":256}]}})",
        R"({"state":2,"centrolController":{"mainAudVol":1.5}})",
        R"({"state":2,"centrolController":[]})",
        R"({"state":2,"online":1})",
        R"({"state":2,"env":{"noise":"x"}})",
        R"({"state":2,"recordInfo":{"ext_cmd":2147483648}})",
        R"({"state":2,"centrolController":{"screenState":[1]}})",
    };
    for (const char* b : bad) {
        // A new cache has SystemState 0, so a leaked 2 would show.
        controller::StatusCache cache;
        EXPECT_FALSE(cache.Merge(nlohmann::json::parse(b))) << b;
        EXPECT_EQ(cache.Get().SystemState, 0) << b;
    }
}

TEST(OapiStatusCache, VolumeScale)
{
    // The result is in * 100 / 63, cut toward zero and capped at 100: 1 gives 1.6, so 1; 64 gives
    // 101.6, so 100.
    struct Case {
        int32_t in, out;
    } cases[] = {{63, 100}, {32, 50}, {64, 100}, {0, 0}, {1, 1}, {-63, -100}};
    for (const auto& c : cases) EXPECT_EQ(controller::VolumeToPercent(c.in), c.out) << c.in;
}

// The kept get-status answer is the envelope of the current view: the same
// text while nothing changes, a new one after each merge or patrol state.
TEST(OapiStatusCache, KeptAnswerFollowsEveryChange)
{
    controller::Service svc;
    // Builds the answer anew from the current view on each call, so a stale kept answer would
    // differ from it.
    auto fresh = [&svc] {
        nlohmann::ordered_json view = svc.status().LegacyView();
        return types::ResponseOf(0, &view);
    };
    std::string a;
    ASSERT_TRUE(svc.GetStatusAnswer(&a));
    EXPECT_EQ(a, fresh());
    ASSERT_TRUE(svc.status().Merge(nlohmann::json::parse(kSnapshot)));
    ASSERT_TRUE(svc.GetStatusAnswer(&a));
    EXPECT_EQ(a, fresh());
    // Both sides of the comparison come from the same view, so this checks separately that the
    // merge reached the text.
    EXPECT_NE(a.find("\"mainAudVol\":100"), std::string::npos) << a;
    // One nested member changes, from 100 to 0, and that alone must renew the kept text.
    ASSERT_TRUE(svc.status().Merge(nlohmann::json::parse(R"({"centrolController":{"mainAudVol":0}})")));
    svc.GetStatusAnswer(&a);
    EXPECT_EQ(a, fresh());
    // Set directly and not through Merge, so this is a separate path on which the kept answer
    // could go stale.
    svc.status().SetCoursePatrolState(3);
    svc.GetStatusAnswer(&a);
    EXPECT_EQ(a, fresh());
    std::string again;
    svc.GetStatusAnswer(&again);
    EXPECT_EQ(again, a);
}
