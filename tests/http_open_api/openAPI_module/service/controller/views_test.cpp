// The V1 status and configuration views: golden forms before any message and
// after the recorded snapshot, key handling, and the configuration rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/views_v1.h"

namespace {

using controller::Service;

// Feeds JSON messages to a controller Service and compares its V1 status and configuration views,
// dumped to text, with the whole text expected. Messages go in through tcpSrvJsonMsgProcess and
// come back through the two view helpers, which take the list of keys to show. The views are
// ordered_json, which keeps insertion order, so each comparison checks the order of the members as
// well as their values. A Service carries what it was fed from one call to the next, so each test,
// and each row of the configuration table, starts with a new one.
std::string v1_status(Service& s, const std::vector<std::string>& keys)
{
    nlohmann::ordered_json v;
    EXPECT_EQ(s.GetV1Status(keys, &v), 0);
    return v.dump();
}

// The code is checked with EXPECT_EQ because the ASSERT macros of gtest return without a value and
// do not compile in a function that returns a string. After a nonzero code the text is still
// dumped and compared; a view that was not filled dumps as null.
std::string v1_config(Service& s, const std::vector<std::string>& keys)
{
    nlohmann::ordered_json v;
    EXPECT_EQ(s.GetV1Config(keys, &v), 0);
    return v.dump();
}

// Takes an empty answer as success and prints the message otherwise. The ASSERT leaves only this
// helper, not the test that called it, so after a refused message the test goes on and its view
// comparisons may fail as well.
void feed(Service& s, const std::string& msg)
{
    ASSERT_EQ(s.tcpSrvJsonMsgProcess(msg, static_cast<int>(msg.size())), "") << msg;
}

// Feeds the recorded messages one line at a time, in file order. If the file cannot be opened the
// helper fails and returns, and the calling test then compares views of a Service that got no
// message.
void feed_snapshot(Service& s)
{
    // Without CC_SOURCE_DIR the path is taken from the current directory, so the test then has to
    // run from the source root.
    const std::string src = getenv("CC_SOURCE_DIR") ? getenv("CC_SOURCE_DIR") : ".";
    std::ifstream in(src + "/tests/sim/local_link/snapshot.jsonl");
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) feed(s, line);
}

// The startType member as it reads while no message has set a start type. It has no braces around
// it, so that the expected texts can join it between other members of "system".
const char kStartTypeOff[] =
    R"("startType":{"panel":false,"insertCard":false,"swipeCard":false,"scanCode":false,"revScanCode":false,"faceIdentify":false})";

// A room name and location that fill their 32 and 96 GB2312 bytes.
const char kWideName[] = "第一教学楼三层多媒体教室东侧一号";
// A text of 16 characters three times over gives 48 characters. At 3 bytes each in UTF-8 that is
// 144 bytes, and at 2 bytes each in GB2312 it is 96.
const char kWideLocation[] =
    "东西南北中教学楼实验室一二三四五东西南北中教学楼实验室一二三四五东西南北中教学楼实验室一二三四五";
// sizeof counts the closing zero, hence 49 and 145. A change to either text that alters its length
// stops the build here, before the row that relies on the full width could pass with a shorter
// one.
static_assert(sizeof kWideName == 49 && sizeof kWideLocation == 145, "48 and 144 bytes of UTF-8");

}  // namespace

// The views must be complete before the first message: numbers read 0, texts are empty and the
// lists hold their default entries. Members that have no default, such as serverIp and troubles,
// are left out and not given as empty.
TEST(OapiViews, GoldenBeforeAnyMessage)
{
    Service s;
    // The two audio outputs start differently: the main one (type 0) is not muted, the microphone
    // one (type 1) is.
    EXPECT_EQ(
        v1_status(s, {"all"}),
        R"({"system":{"state":0,"online":false,"coursePatrolState":0,"micAlarmState":0},)"
        R"("techDevices":[{"id":0,"type":0,"state":0},{"id":0,"type":1,"state":0},{"id":1,"type":1,"state":0}],)"
        R"("videoMatrix":{"signals":[{"input":0,"output":1},{"input":0,"output":2}]},)"
        R"("audio":{"outputs":[{"type":0,"volume":0,"mute":false},{"type":1,"volume":0,"mute":true}]},)"
        R"("broadcast":{"state":0,"volume":0,"type":0,"force":false,"taskName":"","fileName":""},)"
        R"("recorder":{"state":0,"ext_cmd":0},)"
        R"("envParams":{"temperature":0,"humidity":0,"noise":0,"pm2dot5":0,"light":0,"co2":0,"tvoc":0,"ch2o":0,"pm10":0}})");
    // The configuration lists only the PC as a tech device, although the status above already
    // shows three. Sections without data stay as empty members: picInfo as an array, videoMatrix,
    // rfDevices and sysAdvCfg as objects.
    EXPECT_EQ(
        v1_config(s, {"all"}),
        std::string(R"({"system":{)") + kStartTypeOff +
            R"(,"picInfo":[]},)"
            R"("techDevices":[{"id":0,"type":0,"enable":true,"name":"Pc"}],"videoMatrix":{},)"
            R"("audio":{"outputs":[{"type":0,"name":"MainAudio","enable":true},{"type":1,"name":"MicAudio","enable":true}]},)"
            R"("recorder":{"name":"","enable":false,"rtsp_url":""},"rfDevices":{},"sysAdvCfg":{}})");
}

// The same two calls as before any message, now with data. Compared with the earlier texts,
// serverIp, troubles and a device of type 2 appear in the status, and the matrix inputs and RF
// devices in the configuration.
TEST(OapiViews, GoldenAfterSnapshot)
{
    Service s;
    feed_snapshot(s);
    // Volumes 63, 32 and 64 of the main program read 100, 50 and 100.
    EXPECT_EQ(
        v1_status(s, {"all"}),
        R"({"system":{"state":1,"serverIp":"127.0.0.1","online":true,"coursePatrolState":0,"micAlarmState":0},)"
        R"("techDevices":[{"id":0,"type":0,"state":1},{"id":0,"type":1,"state":1},{"id":1,"type":1,"state":0},)"
        R"({"id":1,"type":2,"state":0}],)"
        R"("videoMatrix":{"signals":[{"input":2,"output":1},{"input":1,"output":2}]},)"
        R"("audio":{"outputs":[{"type":0,"volume":100,"mute":false},{"type":1,"volume":50,"mute":false}]},)"
        R"("broadcast":{"state":0,"volume":100,"type":0,"force":false,"taskName":"","fileName":""},)"
        R"("recorder":{"state":0,"ext_cmd":0},)"
        R"("envParams":{"temperature":23,"humidity":45,"noise":40,"pm2dot5":12,"light":300,"co2":450,"tvoc":1,"ch2o":2,"pm10":0},)"
        R"("troubles":{"system":0,"pc":0,"audio":0,"projector":0,"bigScreen":0,"lectureTable":0}})");
    // The RF modes are listed by device type and not by device: the one light, id 2 of type 1,
    // brings the off and on entry for type 1.
    EXPECT_EQ(
        v1_config(s, {"all"}),
        R"({"system":{"serverIp":"127.0.0.1","startType":{"panel":true,"insertCard":false,"swipeCard":true,)"
        R"("scanCode":false,"revScanCode":true,"faceIdentify":false},"picInfo":[]},)"
        R"("techDevices":[{"id":0,"type":0,"enable":true,"name":"Pc"}],"videoMatrix":{"inputs":[{"id":1,"name":"PC"}]},)"
        R"("audio":{"outputs":[{"type":0,"name":"MainAudio","enable":true},{"type":1,"name":"MicAudio","enable":true}]},)"
        R"("recorder":{"name":"","enable":false,"rtsp_url":""},)"
        R"("rfDevices":{"devices":[{"id":2,"type":1,"name":"light 1"}],)"
        R"("modes":[{"type":1,"modes":[{"id":0,"name":"off"},{"id":1,"name":"on"}]}]},"sysAdvCfg":{}})");
}

// "all" gives the full view wherever it stands in the list. An unknown key adds nothing and is no
// error, since the helpers also expect code 0, and an empty list gives an empty object, not the
// full view. A key given twice gives its member once.
TEST(OapiViews, KeyLists)
{
    Service s;
    const std::string all = v1_status(s, {"all"});
    EXPECT_EQ(v1_status(s, {"audio", "all", "system"}), all);
    EXPECT_EQ(v1_status(s, {"nonsense"}), "{}");
    EXPECT_EQ(v1_status(s, {}), "{}");
    EXPECT_EQ(v1_config(s, {}), "{}");
    // Members come in the view's order whatever the order of the keys.
    EXPECT_EQ(
        v1_status(s, {"recorder", "system", "recorder"}),
        R"({"system":{"state":0,"online":false,"coursePatrolState":0,"micAlarmState":0},"recorder":{"state":0,"ext_cmd":0}})");
    // "troubles" is a member of the status view, so the configuration view passes over it like an
    // unknown key.
    EXPECT_EQ(v1_config(s, {"sysAdvCfg", "rfDevices", "troubles"}), R"({"rfDevices":{},"sysAdvCfg":{}})");
}

TEST(OapiViews, StatusRules)
{
    Service s;
    // The message names a task and its type while broadcastState is 0, to show that the view holds
    // both back. micState 0 and mainAudMute 2 must both come out as muted. The two RF states
    // differ in the value 64: 65 is 64 + 1 and reads as mode 1 with disLocal false, while 5 has no
    // 64 in it and reads as mode 5 with disLocal true.
    feed(
        s,
        R"({"primative":"DevStatusUpdate","broadcastState":0,"taskName":"早读","taskType":2,)"
        R"("centrolController":{"micState":0,"mainAudMute":2,"rfDevState":[{"id":2,"state":65},{"id":3,"state":5}]}})");
    // With the broadcast idle, taskName is empty and type is 0 although the message gave a name
    // and type 2. The audio member comes first although its key was given second.
    EXPECT_EQ(v1_status(s, {"broadcast", "audio"}),
              R"({"audio":{"outputs":[{"type":0,"volume":0,"mute":true},{"type":1,"volume":0,"mute":true}]},)"
              R"("broadcast":{"state":0,"volume":0,"type":0,"force":false,"taskName":"","fileName":""}})");
    nlohmann::ordered_json legacy;
    s.GetStatus(&legacy);
    // The older status form keeps to the same rule, but leaves the name out altogether where the
    // V1 view gives an empty text.
    EXPECT_FALSE(legacy.contains("broadcastTaskName"));
    nlohmann::ordered_json rf;
    s.GetV1Status({"rfDevices"}, &rf);
    // The list has 30 entries though the message gave states for two devices. The ASSERT has to
    // come before the indexing below, because operator[] on a JSON array that is not const adds
    // null entries past the end and does not fail.
    ASSERT_EQ(rf["rfDevices"].size(), 30u);
    EXPECT_EQ(rf["rfDevices"][0].dump(), R"({"id":2,"mode":1,"disLocal":false,"online":true})");
    EXPECT_EQ(rf["rfDevices"][1].dump(), R"({"id":3,"mode":5,"disLocal":true,"online":true})");

    // The same name and type again, now with state 1, so the state alone decides whether they are
    // shown.
    feed(s, R"({"primative":"DevStatusUpdate","broadcastState":1,"taskName":"早读","taskType":2})");
    EXPECT_EQ(v1_status(s, {"broadcast"}),
              R"({"broadcast":{"state":1,"volume":0,"type":2,"force":false,"taskName":"早读","fileName":""}})");
}

// The configuration view's rules, each row a set of messages and the members
// it must give.
TEST(OapiViews, ConfigRules)
{
    // The device name decides which settings the views give, so the rows below send this report,
    // or the px41 one, ahead of any configuration.
    const std::string vtxx = R"({"primative":"BaseInfoReport","devname":"vtxx"})";
    const std::string px41 = R"({"primative":"BaseInfoReport","devname":"px41"})";
    // Shared by a vtxx and a px41 row. For vtxx, input types 0 and 4 give the names of inputs 1
    // and 3. Type 12 gives none, so input 2 is missing from "inputs" but still stands in the
    // [1,2,3] of output 1. For px41, which has no advanceFeature here, the phone is dropped and
    // only the output types 1 and 3 are shown.
    const std::string adv =
        R"({"primative":"Config","config":{"sysAdvCfg":{"videoInput1Type":0,"videoInput2Type":12,)"
        R"("videoInput3Type":4,"mainDispInfoType":0,"videoOutPut1Type":1,"videoOutPut2Type":3,"phone":"110"}}})";
    // One row is one rule. The members that matter are often the ones left out: of the display
    // types 11 and 10 only the second gives an output, an RF device without a name is not listed,
    // and a picture without syncVal is dropped while the one before it stays.
    struct Case {
        // Printed when the row fails, since the loop has no other way to tell which row it was.
        const char* name;
        // Fed in this order to one Service, so a row can build on an earlier message. In the RF
        // row the AC modes arrive after the devices and still end up under type 0, behind a
        // leading "off" entry.
        std::vector<std::string> msgs;
        // Naming only the sections under test keeps the expected text short and lets the rows show
        // when a section is missing altogether.
        std::vector<std::string> keys;
        // The whole text, so an extra member fails the row too. A std::string is needed because
        // some rows join kStartTypeOff or the wide names to it. Settings the message lacks read 0,
        // and some change their name on the way: for vtxx "phone" becomes operationsContact and
        // rfDisAfterPwrOffF becomes rfDisAfterPwrOff.
        std::string view;
    } cases[] = {
        {"vtxx with empty channel names: inputs from the input types, output 1 from the display type",
         {vtxx, adv},
         {"videoMatrix"},
         R"({"videoMatrix":{"outputs":[{"id":1,"name":"投影机画面","inputs":[1,2,3]}],)"
         R"("inputs":[{"id":1,"name":"电脑"},{"id":3,"name":"HDMI"}]}})"},
        {"display type 11 is not in the table",
         {R"({"primative":"Config","config":{"sysAdvCfg":{"mainDispInfoType":11,"secDispInfoType":10}}})"},
         {"videoMatrix"},
         R"({"videoMatrix":{"outputs":[{"id":2,"name":"电视画面"}]}})"},
        {"a preview entry with a projector entry's id adds no second input",
         {R"({"primative":"ChannNameConfig","projector":[{"id":1,"name":"PC"},{"id":2}],"preview":[{"id":1,"name":"X"},{"id":3,"name":"Cam"}]})"},
         {"videoMatrix"},
         R"({"videoMatrix":{"inputs":[{"id":1,"name":"PC"},{"id":3,"name":"Cam"}]}})"},
        {"vtxx without advanced settings: no sysAdvCfg member",
         {vtxx, R"({"primative":"Config","name":"R"})"},
         {"sysAdvCfg", "recorder"},
         R"({"recorder":{"name":"","enable":false,"rtsp_url":""}})"},
        {"px41 without advanced settings: no sysAdvCfg member", {px41}, {"sysAdvCfg"}, "{}"},
        {"another type without advanced settings: an empty sysAdvCfg",
         {R"({"primative":"BaseInfoReport","devname":"kv"})"},
         {"sysAdvCfg"},
         R"({"sysAdvCfg":{}})"},
        {"px41 without advanceFeature: the two output types only",
         {px41, adv},
         {"sysAdvCfg"},
         R"({"sysAdvCfg":{"videoOutPut1Type":1,"videoOutPut2Type":3}})"},
        {"px41 with advanceFeature",
         {px41,
          R"({"primative":"Config","config":{"sysAdvCfg":{},"advanceFeature":{"operationsContact":"a","pushStreamBitrate":5,"devUsingTime":7}}})"},
         {"sysAdvCfg"},
         R"({"sysAdvCfg":{"operationsContact":"a","pushStreamBitrate":5,"devUsingTime":7,"devUsingDelayTime":0,)"
         R"("enablePowerOffVoiceReminder":0,"enableUserFeedback":0,"forceBrdVolAdj":0,"videoOutPut1Type":0,"videoOutPut2Type":0}})"},
        {"vtxx advanced settings",
         {vtxx,
          R"({"primative":"Config","config":{"sysAdvCfg":{"phone":"110","rfDisAfterPwrOffF":1,"panelBeepEn":1}}})"},
         {"sysAdvCfg"},
         R"({"sysAdvCfg":{"operationsContact":"110","pwrOffLockTime":0,"pwrOnLockTime":0,"panelBeepEn":1,"devUsingTime":0,)"
         R"("devUsingDelayTime":0,"enablePowerOffVoiceReminder":0,"enableUserFeedback":0,"forceBrdVolAdj":0,)"
         R"("videoOutPut1Type":0,"videoOutPut2Type":0,"rfDisAfterPwrOff":1}})"},
        {"two RF devices of type 1 and one of type 7 give one mode entry; AC modes follow off",
         {R"({"primative":"RfConfigReport","device":[{"id":2,"type":1,"name":"a"},{"id":3,"type":7,"name":"b"},)"
          R"({"id":4,"type":1,"name":"c"},{"id":5,"type":0,"name":"ac"},{"id":6,"type":2}]})",
          R"({"primative":"ACModeConfig","items":[{"id":1,"name":"cool"},{"name":"dry"}]})"},
         {"rfDevices"},
         R"({"rfDevices":{"devices":[{"id":2,"type":1,"name":"a"},{"id":3,"type":7,"name":"b"},{"id":4,"type":1,"name":"c"},)"
         R"({"id":5,"type":0,"name":"ac"}],"modes":[{"type":1,"modes":[{"id":0,"name":"off"},{"id":1,"name":"on"}]},)"
         R"({"type":0,"modes":[{"id":0,"name":"off"},{"id":1,"name":"cool"},{"name":"dry"}]}]}})"},
        {"tech devices from the projectors and the screen output; recorder and third-party audio",
         {R"({"primative":"Config","name":"R1","config":{"projector":{"name":"P1"},"projector2":{},"sysAdvCfg":{"videoOutPut1Type":0},)"
          R"("recoderCfg":{"rec_type":"rec","recenflag":1,"rtsp_url":"rtsp://x"}}})",
          R"({"primative":"ThirdAudCfg","mainEnable":1,"micEnable":0})"},
         {"system", "techDevices", "audio", "recorder"},
         std::string(R"({"system":{"name":"R1",)") + kStartTypeOff +
             R"(,"picInfo":[]},)"
             R"("techDevices":[{"id":0,"type":0,"enable":true,"name":"Pc"},{"id":0,"type":1,"enable":true,"name":"P1"},)"
             R"({"id":0,"type":2,"enable":true,"name":"screen"},{"id":1,"type":1,"enable":false,"name":""}],)"
             R"("audio":{"outputs":[{"type":0,"name":"MainAudio","enable":true,"third":true},{"type":1,"name":"MicAudio","enable":true}]},)"
             R"("recorder":{"name":"rec","enable":true,"rtsp_url":"rtsp://x"}})"},
        {"a full-width room name (48 bytes) and location (144 bytes) pass whole",
         {std::string(R"({"primative":"Config","name":")") + kWideName + R"(","location":")" + kWideLocation +
          R"(","config":{}})"},
         {"system"},
         std::string(R"({"system":{"name":")") + kWideName + R"(","location":")" + kWideLocation + "\"," +
             kStartTypeOff + R"(,"picInfo":[]}})"},
        {"pictures need all three members",
         {R"({"primative":"PicUpgrade","picInfo":[{"type":1,"url":"u","syncVal":2},{"type":1,"url":"v"}]})"},
         {"system"},
         std::string(R"({"system":{)") + kStartTypeOff + R"(,"picInfo":[{"type":1,"url":"u","syncVal":2}]}})"},
    };
    for (const auto& c : cases) {
        // A new Service for each row, since settings left from the row before would show up in the
        // next view.
        Service s;
        for (const auto& m : c.msgs) feed(s, m);
        EXPECT_EQ(v1_config(s, c.keys), c.view) << c.name;
    }
}
