// The main program's messages: checks of the body, decoding by kind (a member
// of the wrong type drops the whole message), change keys, the account.
#include <gtest/gtest.h>

#include <string>

#include "http_open_api/openAPI_module/service/controller/controller.h"

namespace {

using controller::Service;
using Keys = std::vector<std::string>;

// Passes the real length, so the length check cannot interfere. An empty result means accepted,
// anything else is the error text.
std::string process(Service& s, const std::string& body)
{
    return s.tcpSrvJsonMsgProcess(body, static_cast<int>(body.size()));
}

nlohmann::json rec(const std::string& text)
{
    return nlohmann::json::parse(text);
}

// Joins the legacy and the full v1 status view, so comparing the text before and after a message
// reveals a change in either.
std::string status_text(Service& s)
{
    nlohmann::ordered_json v;
    s.GetStatus(&v);
    nlohmann::ordered_json v1;
    s.GetV1Status({"all"}, &v1);
    return v.dump() + v1.dump();
}

std::string config_text(Service& s)
{
    nlohmann::ordered_json v;
    s.GetV1Config({"all"}, &v);
    return v.dump();
}

}  // namespace

TEST(OapiIncoming, BodyChecks)
{
    Service s;
    const std::string ok = R"({"primative":"SpaceStatus","state":1})";
    EXPECT_EQ(s.tcpSrvJsonMsgProcess("", 0), "handleData, parameter error");
    // The body itself is valid, so the wrong length alone can cause this error.
    EXPECT_EQ(s.tcpSrvJsonMsgProcess(ok, static_cast<int>(ok.size()) + 1), "handleData, json len error");
    // Unparsable text, a kind that is not a string, and an array at the top level.
    for (const char* bad : {"{not json", R"({"primative":5})", "[1,2]"}) EXPECT_NE(process(s, bad), "") << bad;
    // Unknown kinds and bodies without "primative" are only forwarded.
    for (const char* fwd : {R"({"primative":"EqConfig","x":[1]})", R"({"state":3})", "null"})
        EXPECT_EQ(process(s, fwd), "") << fwd;
    EXPECT_EQ(process(s, ok), "");
    EXPECT_EQ(s.status().Get().CoursePatrolState, 1);
}

// A member of the wrong type anywhere in a listed kind drops the message:
// nothing in the caches changes.
TEST(OapiIncoming, WrongTypesDropTheMessage)
{
    // Many rows also carry a valid member, such as state 2, that would leave a trace if members
    // were applied one by one. 256 does not fit in 8 bits, 4294967296 is 2^32, and 1.5 is no
    // integer.
    const char* bad[] = {
        R"({"primative":"DevStatusUpdate","state":2,"troubleReport":"5"})",
        R"({"primative":"DevStatusUpdate","state":2,"centrolController":{"rfDevState":[{"id":2,"state":256}]}})",
        R"({"primative":"DevStatusUpdate","state":2,"name":7})",
        R"({"primative":"DevStatusUpdate","state":2,"env":{"pm10":"x"}})",
        R"({"primative":"DevStatusUpdate","state":2,"onlineMicphone":[{"chargeVal":"1"}]})",
        R"({"primative":"DevStatusUpdate","state":4294967296})",
        R"({"primative":"Config","name":"R","config":{"sysAdvCfg":{"rfDevOpenLink":[{"id":"1"}]}}})",
        R"({"primative":"Config","name":"R","config":{"projector":{"name":1}}})",
        R"({"primative":"DeviceStartType","panel":1})",
        R"({"primative":"ServerInfoConfig","ip":1})",
        R"({"primative":"RfConfigReport","device":{"id":1}})",
        R"({"primative":"ChannNameConfig","projector":[{"id":1.5,"name":"a"}]})",
        R"({"primative":"SpaceStatus","state":"1"})",
        R"({"primative":"BaseInfoReport","id":"x","function":{"scene":true}})",
        R"({"primative":"AccountInfoReport","uuid":"u","account":"a","signPass":"p","signType":"1"})",
    };
    for (const char* b : bad) {
        Service s;
        // The reference is taken from this service before the message, so the test does not rely
        // on particular defaults.
        const std::string st = status_text(s), cfg = config_text(s);
        EXPECT_NE(process(s, b), "") << b;
        EXPECT_EQ(status_text(s), st) << b;
        EXPECT_EQ(config_text(s), cfg) << b;
        // The rows for BaseInfoReport and AccountInfoReport carry a valid id and account name that
        // would show here if stored too early.
        EXPECT_EQ(s.config().Base().Id, "") << b;
        EXPECT_EQ(s.config().Account().Account, "") << b;
    }
}

TEST(OapiIncoming, MembersMatchWithoutCaseAndNullIsAbsent)
{
    Service s;
    EXPECT_EQ(
        process(s,
                R"({"primative":"DevStatusUpdate","STATE":3,"serverIp":null,"CentrolController":{"MainAudVol":32}})"),
        "");
    auto st = s.status().Get();
    EXPECT_EQ(st.SystemState, 3);
    // Raw 63 is full volume: 32 * 100 / 63 is 50.8, cut to 50.
    EXPECT_EQ(st.MainAudVol, 50);
    EXPECT_EQ(process(s, R"({"primative":"Config","config":{"system":{"AngBrdEnable":1},"projector":null}})"), "");
    nlohmann::ordered_json v;
    s.GetV1Config({"techDevices"}, &v);
    EXPECT_EQ(v["techDevices"].size(), 1u);  // a null projector is no projector
}

TEST(OapiIncoming, StatusChangeKeys)
{
    Service s;
    // A key names a view whose content changed, so repeating the same value returns none.
    EXPECT_EQ(s.onDevStatusUpdate(rec(R"({"online":true})")), Keys{"system"});
    EXPECT_EQ(s.onDevStatusUpdate(rec(R"({"online":true})")), Keys{});
    // The volume affects audio and the screen list techDevices. Vectors are compared, so the order
    // of the keys counts.
    EXPECT_EQ(s.onDevStatusUpdate(rec(R"({"centrolController":{"mainAudVol":63,"screenState":[{"id":1,"state":1}]}})")),
              (Keys{"audio", "techDevices"}));
    // An empty RF list gives 30 offline entries; a message without it keeps them.
    EXPECT_EQ(s.onDevStatusUpdate(rec(R"({"centrolController":{"rfDevState":[]}})")), Keys{"rfDevices"});
    // 5 is binary 101: two flags are set and the one for Pc is clear. The message has no RF list,
    // so the 30 entries must still be there below.
    EXPECT_EQ(s.onDevStatusUpdate(rec(R"({"troubleReport":5})")), Keys{"troubles"});
    auto st = s.status().Get();
    EXPECT_EQ(st.RfDevState.size(), 30u);
    EXPECT_EQ(*st.Trouble.System, 1);
    EXPECT_EQ(*st.Trouble.Pc, 0);
    EXPECT_EQ(*st.Trouble.Audio, 1);
    // A patrol report returns its key even for an empty body.
    EXPECT_EQ(s.onCoursePatrolStatusUpdate(rec(R"({})")), Keys{"system"});
}

TEST(OapiIncoming, ConfigChangeKeys)
{
    Service s;
    const std::string cfg =
        R"({"name":"R1","config":{"projector":{"name":"P"},"sysAdvCfg":{"videoOutPut1Type":0,"mainDispInfoType":1}}})";
    // Repeating this text returns no keys, so they come from comparing old and new content, not
    // from which members were sent.
    EXPECT_EQ(s.onDevConfigUpdate(rec(cfg)), (Keys{"system", "techDevices", "videoMatrix"}));
    EXPECT_EQ(s.onDevConfigUpdate(rec(cfg)), Keys{});
    // Without "sysAdvCfg" the views built from it go.
    EXPECT_EQ(s.onDevConfigUpdate(rec(R"({"name":"R1","config":{"projector":{"name":"P"}}})")),
              (Keys{"techDevices", "videoMatrix"}));
    // Fixed lists come back even when nothing changed.
    EXPECT_EQ(s.onDevThirdAudConfigUpdate(rec("{}")), Keys{"audio"});
    EXPECT_EQ(s.onDevThirdAudConfigUpdate(rec("{}")), Keys{"audio"});
    EXPECT_EQ(s.onChannNameConfigUpdate(rec("{}")), Keys{"videoMatrix"});
    EXPECT_EQ(s.onDevAcModeConfigUpdate(rec("{}")), Keys{"rfDevices"});
}

TEST(OapiIncoming, AccountReport)
{
    Service s;
    const auto full = rec(R"({"uuid":"2812345678","account":"a","signPass":"p","signType":1})");
    // Without signType the report is refused as a whole: the account name is not stored either.
    EXPECT_FALSE(s.onOpenApiAccountInfoConfigUpdate(rec(R"({"uuid":"2812345678","account":"a","signPass":"p"})")));
    EXPECT_EQ(s.config().Account().Account, "");
    // True means the stored account changed; a difference in signType alone is enough, as the last
    // report to s shows.
    EXPECT_TRUE(s.onOpenApiAccountInfoConfigUpdate(full));
    EXPECT_FALSE(s.onOpenApiAccountInfoConfigUpdate(full));
    EXPECT_TRUE(
        s.onOpenApiAccountInfoConfigUpdate(rec(R"({"uuid":"2812345678","account":"a","signPass":"p","signType":2})")));
    auto a = s.config().Account();
    EXPECT_EQ(a.DeviceId, "2812345678");
    EXPECT_EQ(a.SignType, 2);
    // An empty account reported first still counts once.
    Service t;
    // These values look like an account that was never filled, so comparing members alone would
    // not tell the first report from no report.
    const auto empty = rec(R"({"uuid":"","account":"","signPass":"","signType":0})");
    EXPECT_TRUE(t.onOpenApiAccountInfoConfigUpdate(empty));
    EXPECT_FALSE(t.onOpenApiAccountInfoConfigUpdate(empty));
}

TEST(OapiIncoming, BaseInfoKeepsPresentTexts)
{
    Service s;
    EXPECT_EQ(process(s, R"({"primative":"BaseInfoReport","id":"2812345678","version":"1","devname":"vtxx"})"), "");
    // Carries just platform: members that are missing leave the earlier texts in place instead of
    // clearing them.
    EXPECT_EQ(process(s, R"({"primative":"BaseInfoReport","platform":"p"})"), "");
    auto b = s.config().Base();
    EXPECT_EQ(b.Id, "2812345678");
    EXPECT_EQ(b.Version, "1");
    EXPECT_EQ(b.Platform, "p");
    // The message calls this member devname.
    EXPECT_EQ(b.DevType, "vtxx");
}
