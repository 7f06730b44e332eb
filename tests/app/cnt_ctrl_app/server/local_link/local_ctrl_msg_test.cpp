// The local-only control kinds: what each text posts to the manager, and the
// order in which the local link offers a message to the parsers.
#include <gtest/gtest.h>

#include "app/cnt_ctrl_app/server/local_server.h"
#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/app/cnt_ctrl_app/server/local_link/local_link_fixture.h"

namespace {

// Feeds JSON texts to the local control parser and compares what reaches the manager queue:
// source, type, data and order. A text is parsed into a record by ParseLocalServerCtrlMsg, and
// procLocalServerToDevCtrlCmd then posts the messages for that record. The cascade test enters one
// step earlier, with a raw frame given to tarvoSrvJsonMsgProcess, and compares the printed output
// as well. Queue and screen state are shared by the whole process, so tests empty the one and set
// the other before relying on them.
constexpr uint16_t MQTT = eMSG_SRC_TYPE_MQTT;

// parsed is the expected return of ParseLocalServerCtrlMsg: 0 for an accepted text, -1 for a
// refused one. An accepted text may still post nothing, so the two expectations are separate.
struct LocalKindCase {
    const char* text;
    int parsed;
    std::vector<PostedMsg> posted;
};

// Members are built in this order, so the temporary root exists before the queue is set up and is
// removed last.
class LocalCtrlMsgTest : public ::testing::TestWithParam<LocalKindCase> {
   protected:
    TempBoardRoot root;
    ManagerQueue mgr;
};

TEST_P(LocalCtrlMsgTest, PostsTheKindsMessages)
{
    const LocalKindCase& c = GetParam();
    // ScreenCtrl with action 0 depends on this global state, so it is fixed before each case; the
    // table below expects the idle result.
    sys_state_set_screen_state(eSCR_SCROLL_STAT_IDLE);
    tMqttDevCtrlCmd rec;
    ASSERT_EQ(ParseLocalServerCtrlMsg(c.text, &rec), c.parsed);
    // The record is run only after a successful parse. For refused texts the drain below still
    // checks that parsing alone posted nothing.
    if (c.parsed == 0) {
        EXPECT_EQ(procLocalServerToDevCtrlCmd(rec), 0);
    }
    EXPECT_EQ(mgr.drain(0), c.posted);
}

// Numbers count by their low byte. In ReportTroubles, 3 and -1 are both nonzero there and give a
// report each, in the order listed. In ReportUserFeedback, system 260 is 256 + 4 and arrives as 4,
// while the second data byte stays 0 because the text has no key for it.
const LocalKindCase kCases[] = {
    // 256 is 0 in its low byte: only the PC trouble is reported.
    {R"({"primative":"ReportTroubles","pc":1,"bigScreen":256})", 0, {{MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {1}}}},
    {R"({"primative":"ReportTroubles","system":3,"lectureTable":1,"audio":-1})",
     0,
     {{MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {0}},
      {MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {2}},
      {MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {5}}}},
    {R"({"primative":"NfcDetect","icCard":"1234"})", -1, {}},
    {R"({"primative":"NfcDetect","type":0,"icCard":"1234"})",
     0,
     {{eMSG_SRC_TYPE_LOCAL_SERVER, eSVC_MSG_TYPE_IC_READER_DATA, {'1', '2', '3', '4'}}}},
    {R"({"primative":"NfcDetect","type":1})", 0, {{eMSG_SRC_TYPE_LOCAL_SERVER, eSVC_MSG_TYPE_IC_READER_DATA, {}}}},
    {R"({"primative":"ReportUserFeedback","projector":5,"pc":3,"system":260})",
     0,
     {{MQTT, eSVC_MSG_TYPE_USER_FEEDBACK_ACT, {5, 0, 3, 4}}}},
    {R"({"primative":"DevNotifyActon","type":2,"action":1})", 0, {}},
    {R"({"primative":"DevNotifyActon","type":1,"action":9})", 0, {{MQTT, eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, {7, 0, 9}}}},
    {R"({"primative":"ScreenCtrl","id":3,"action":1})", 0, {{MQTT, eSVC_MSG_TYPE_SCR_SCROLL_UP_START, {}}}},
    {R"({"primative":"ScreenCtrl","action":2})", 0, {{MQTT, eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START, {}}}},
    // Idle screen: action 0 rolls it down.
    {R"({"primative":"ScreenCtrl","action":0})", 0, {{MQTT, eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START, {}}}},
    {R"({"primative":"ScreenCtrl","action":3})", 0, {}},
    // Server kinds, unknown kinds, no kind, not JSON: refused.
    {R"({"primative":"VolumeCtrl","mainVolume":3})", -1, {}},
    {R"({"primative":"screenctrl","action":1})", -1, {}},
    {R"({"action":1})", -1, {}},
    {R"({"primative":"ScreenCtrl")", -1, {}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, LocalCtrlMsgTest, ::testing::ValuesIn(kCases));

TEST(LocalCtrlMsg, ScreenToggleFollowsTheScreenState)
{
    TempBoardRoot root;
    ManagerQueue mgr;
    // Action 0 follows the current state: up starts a roll up, down starts a roll down. Idle,
    // which also gives down, is covered in the table above.
    const std::pair<eScrScrollStat, uint16_t> cases[] = {
        {eSCR_SCROLL_STAT_UP, eSVC_MSG_TYPE_SCR_SCROLL_UP_START},
        {eSCR_SCROLL_STAT_DOWN, eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START},
    };
    for (const auto& [state, type] : cases) {
        sys_state_set_screen_state(state);
        tMqttDevCtrlCmd rec;
        ASSERT_EQ(ParseLocalServerCtrlMsg(R"({"primative":"ScreenCtrl","action":0})", &rec), 0);
        procLocalServerToDevCtrlCmd(rec);
        EXPECT_EQ(mgr.drain(0), (std::vector<PostedMsg>{{eMSG_SRC_TYPE_MQTT, type, {}}})) << state;
    }
    // The state outlives this test, so it goes back to idle for whichever test runs next.
    sys_state_set_screen_state(eSCR_SCROLL_STAT_IDLE);
}

TEST(LocalCtrlMsg, CardTextKeepsAtMost255BytesAndIgnoresOtherTypes)
{
    TempBoardRoot root;
    ManagerQueue mgr;
    tMqttDevCtrlCmd rec;
    // 300 characters go in and 255 must come out: an overlong card is cut, not refused.
    const std::string card(300, '7');
    ASSERT_EQ(
        ParseLocalServerCtrlMsg(("{\"primative\":\"NfcDetect\",\"type\":2,\"icCard\":\"" + card + "\"}").c_str(), &rec),
        0);
    procLocalServerToDevCtrlCmd(rec);
    auto posted = mgr.drain(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].data, Bytes(255, '7'));

    // A card given as a number instead of a string still posts the message, but without data. The
    // record is reused on purpose of the check: the 255 sevens parsed above must not show up
    // again.
    ASSERT_EQ(ParseLocalServerCtrlMsg(R"({"primative":"NfcDetect","type":2,"icCard":1234})", &rec), 0);
    procLocalServerToDevCtrlCmd(rec);
    posted = mgr.drain(0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].data.empty());
}

// printed is the exact standard output expected, so an empty string demands silence.
struct CascadeCase {
    const char* name;
    const char* text;
    std::string printed;
    std::vector<PostedMsg> posted;
};

// A message goes to the server kinds first, then to the local-only kinds;
// each parser that refuses it says so, in that order.
TEST(LocalLinkCascade, FirstParserThatAcceptsRunsTheRefusalsArePrintedInOrder)
{
    TempBoardRoot root;
    ManagerQueue mgr;
    // One line for each of the four server-kind parsers, in the order they are tried. The
    // comparison is byte for byte, so spelling and double spaces must match what the parsers
    // print.
    auto refused = [](const std::string& k) {
        return "Error:  get unsupported  cmd:" + k + "\nError:  unspported command cfg:" + k +
               "\nError:  Get unsupported config command:" + k + "\nError:  unspported command cmd:" + k + "\n";
    };
    const CascadeCase cases[] = {
        {"a control kind stops at the first parser",
         R"({"primative":"RecordCtrl","cmd":2})",
         "",
         {{MQTT, eSVC_MSG_TYPE_RECORD_CTRL, {2}}}},
        {"a local kind passes all four",
         R"({"primative":"ReportTroubles","pc":1})",
         refused("ReportTroubles") + "Get local servr json string:{ \"primative\": \"ReportTroubles\", \"pc\": 1 }\n",
         {{MQTT, eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT, {1}}}},
        {"no parser takes it",
         R"({"primative":"Nope"})",
         refused("Nope") + "Get local servr json string:{ \"primative\": \"Nope\" }\n"
                           "Error:  get unsupported local server cmd:Nope\n",
         {}},
        {"not JSON", "{x", "", {}},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes the raw frame, a four-byte header and the text, without delimiters or
        // escapes.
        const Bytes raw = json_raw(c.text);
        // Capture surrounds just the processing call, so output from elsewhere in the test does
        // not enter the comparison.
        testing::internal::CaptureStdout();
        tarvoSrvJsonMsgProcess(raw.data(), static_cast<uint32_t>(raw.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(mgr.drain(0), c.posted);
    }
}

}  // namespace
