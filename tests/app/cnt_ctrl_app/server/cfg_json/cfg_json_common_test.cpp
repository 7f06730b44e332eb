/*
 * Checks the common configuration messages in two steps: the parser fills cfg and sets a bit in
 * cfgTypeMask for each part it accepted, then procSrvToDevCommCfgCmd acts on those bits. Effects
 * are seen from outside, through the lines in actions.log and the messages drained from the queue.
 * A manual clock holds the wall time still, so the time differences are exact.
 */
#include "app/cnt_ctrl_app/server/cfg_json_common.h"

#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/server/cfg_json/cfg_json_fixture.h"

namespace {

constexpr time_t kNow = 1700000000;

// Adds a fixed clock and a shared cfg to the base fixture. parse() writes into cfg and leaves the
// printed text in out, so both describe only the latest call.
class CommCfgTest : public CfgJsonTest {
   protected:
    void SetUp() override
    {
        CfgJsonTest::SetUp();
        clock.set_wall(kNow);
        sys_clock_set(&clock);
    }
    // The installed clock is a member of this fixture, so the global pointer must be reset before
    // the object goes away.
    void TearDown() override { sys_clock_set(nullptr); }

    int parse(const std::string& text)
    {
        return captured([&] { return ParseSrvDevCommCfgJson(text.c_str(), &cfg); });
    }
    std::string actions() { return root.read("/run/actions.log"); }

    ManualClock clock;
    tMqttDevCommCfg cfg;
};

// A difference of 2 seconds either way leaves the clock alone, while 3 seconds behind sets it. The
// fraction is cut off, not rounded: 10.9 seconds ahead sets 1700000010. A message is posted only
// when the clock is set.
TEST_F(CommCfgTest, UtcTimeSetsTheClockOnlyWhenThreeSecondsOff)
{
    struct Case {
        std::string ts;
        const char* action;  // line in actions.log, or "" for none
        int32_t posted;
    } cases[] = {
        {std::to_string(kNow + 2), "", 0},
        {std::to_string(kNow - 2), "", 0},
        {std::to_string(kNow - 3), "settimeofday 1699999997\n", 1699999997},
        {std::to_string(kNow + 10) + ".9", "settimeofday 1700000010\n", 1700000010},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that the comparison sees no line from the one before.
        root.write("/run/actions.log", "");
        ASSERT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":)" + c.ts + "}"), 0) << c.ts;
        EXPECT_EQ(cfg.cfgTypeMask, eCOMM_CFG_TYPE_UTC_TIME);
        EXPECT_EQ(procSrvToDevCommCfgCmd(cfg), 0);
        EXPECT_EQ(actions(), c.action) << c.ts;
        auto msgs = drain();
        if (c.posted == 0) {
            EXPECT_TRUE(msgs.empty()) << c.ts;
        } else {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].src, eMSG_SRC_TYPE_MQTT);
            EXPECT_EQ(msgs[0].type, eSVC_MSG_TYPE_RTC_TIME_SET);
            // The payload is the new time as a 32-bit integer; memcpy reads it without relying on
            // the alignment of the byte buffer.
            ASSERT_EQ(msgs[0].data.size(), 4u);
            int32_t v = 0;
            memcpy(&v, msgs[0].data.data(), 4);
            EXPECT_EQ(v, c.posted);
        }
    }
}

// A missing time is refused silently, a zero one with a printed line. The lower limit itself is
// accepted, yet half a second less is refused, so the value is not rounded up; 4102444800 is
// already too large.
TEST_F(CommCfgTest, UtcTimeRefusesMissingAndInsaneTimes)
{
    root.write("/run/actions.log", "");
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig"})"), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":0})"), -1);
    EXPECT_EQ(out, "Error:  utc timeStamp 0.000 is out of range\n");
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":1577836799.5})"), -1);
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":4102444800})"), -1);
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":"soon"})"), -1);
    EXPECT_EQ(parse(R"({"primative":"UtcTimeConfig","timeStamp":1577836800})"), 0);
    // Holds even after the accepted time above, because parsing alone never sets the clock; that
    // takes the dispatch call.
    EXPECT_EQ(actions(), "");
}

TEST_F(CommCfgTest, RfConfigNeedsTheDeviceList)
{
    // Mode id 1 fills airModelName1, and the entry with id 9 does not make the message fail.
    // Device id 4 selects devName[4], and entries that the list leaves out get type 255.
    ASSERT_EQ(parse(R"({"primative":"RfConfig","airconditionmode":[{"id":1,"name":"Cool"},{"id":9,"name":"x"}],
        "device":[{"id":4,"type":1,"name":"Lamp"}]})"),
              0);
    EXPECT_EQ(cfg.cfgTypeMask, eCOMM_CFG_TYPE_AIR_MODE_NAME | eCOMM_CFG_TYPE_RF_DEV_NAME);
    EXPECT_STREQ(cfg.rfDevCfg.modeCfg.airModelName1, "Cool");
    EXPECT_EQ(cfg.rfDevCfg.RfDevNameMap.devName[4].devType, 1u);
    EXPECT_EQ(cfg.rfDevCfg.RfDevNameMap.devName[5].devType, 255u);
    EXPECT_EQ(procSrvToDevCommCfgCmd(cfg), 0);
    // The mode names are stored and announced first, then the name map.
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].type, eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG);
    EXPECT_EQ(msgs[1].type, eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD);
    ASSERT_EQ(msgs[1].data.size(), 896u);
    EXPECT_EQ(memcmp(msgs[1].data.data(), &cfg.rfDevCfg.RfDevNameMap, 896), 0);

    // An empty mode list stores empty names; a failing one only loses bit 0.
    ASSERT_EQ(parse(R"({"primative":"RfConfig","airconditionmode":[],"device":[]})"), 0);
    EXPECT_EQ(cfg.cfgTypeMask, eCOMM_CFG_TYPE_AIR_MODE_NAME | eCOMM_CFG_TYPE_RF_DEV_NAME);
    ASSERT_EQ(parse(R"({"primative":"RfConfig","airconditionmode":[{"id":1}],"device":[]})"), 0);
    EXPECT_EQ(cfg.cfgTypeMask, eCOMM_CFG_TYPE_RF_DEV_NAME);
    EXPECT_EQ(out, "Error:  get rf mode name obj error\n");
    // A missing mode list is reported but tolerated, just like a broken one; the device list
    // decides whether the message is accepted.
    ASSERT_EQ(parse(R"({"primative":"RfConfig","device":[]})"), 0);
    EXPECT_EQ(out, "Error:  get rf mode config obj error\n");

    // Each of these fails the whole message. An empty line means that the refusal prints nothing,
    // as for device id 32 or the JSON text that is cut off.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"primative":"RfConfig","airconditionmode":[]})", "Error:  get rf device config obj error\n"},
        {R"({"primative":"RfConfig","airconditionmode":[],"device":[{"id":32,"type":1,"name":"x"}]})", ""},
        {R"({"primative":"RfConfig","airconditionmode":[],"device":[{"id":1,"name":"x"}]})",
         "Error:  get rf type obj error\n"},
        {R"({"primative":"Other"})", "Error:  unspported command cfg:Other\n"},
        {R"({"kind":"RfConfig"})", "Error:  get primative obj error\n"},
        {R"({"primative":"RfConfig",)", ""},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(parse(c.msg), -1) << c.msg;
        EXPECT_EQ(out, c.line) << c.msg;
    }
    EXPECT_EQ(ParseSrvDevCommCfgJson(nullptr, &cfg), -1);
    // A command with no bit set is an error for this dispatcher, and it posts nothing.
    tMqttDevCommCfg none = zeroed<tMqttDevCommCfg>();
    EXPECT_EQ(procSrvToDevCommCfgCmd(none), -1);
    EXPECT_TRUE(drain().empty());
}

}  // namespace
