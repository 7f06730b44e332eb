/*
 * Exercises the JSON parsers and report generators for RF device names, air mode names and channel
 * names. Some tests parse a message into a zeroed struct and inspect the result; others put values
 * in the store, print the generated report and parse that text back. RF device names are UTF-8 in
 * the JSON but GB2312 in the structs, so expected bytes differ from the message text. The name map
 * in the store is shared state, reset before each test. The captured helper leaves printed error
 * text in out, which has to be read before the next capture.
 */
#include "app/cnt_ctrl_app/server/cfg_json_rf.h"

#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "tests/app/cnt_ctrl_app/server/cfg_json/cfg_json_fixture.h"

namespace {

const char kAirGb[] = "\xbf\xd5\xb5\xf7";                                                           // 空调 in GB2312
const char kNineGb[] = "\xd2\xbb\xb6\xfe\xc8\xfd\xcb\xc4\xce\xe5\xc1\xf9\xc6\xdf\xb0\xcb\xbe\xc5";  // 一..九

// Builds a map entry from GB2312 bytes. nameLen counts bytes, not characters, so the two
// characters of kAirGb give 4. The terminator is not copied but comes from the zero fill, which
// also makes whole-entry byte comparisons meaningful. There is no length check, so callers must
// pass a name that fits the field.
tRfDevName rf_name(const char* gb, uint32_t type)
{
    tRfDevName e = zeroed<tRfDevName>();
    memcpy(e.name, gb, strlen(gb));
    e.nameLen = static_cast<uint32_t>(strlen(gb));
    e.devType = type;
    return e;
}

class RfJsonTest : public CfgJsonTest {
   protected:
    void SetUp() override
    {
        CfgJsonTest::SetUp();
        // The report covers ids no test has set, so an entry left by an earlier test would change
        // the expected text. After the reset such ids read as type 255 with an empty name.
        sys_state_reset_rf_dev_name_map();
    }
};

TEST_F(RfJsonTest, TypeConfigFillsListedIdsAndMarksTheRestUnset)
{
    // Starting from zero matters here: type 0 is a real type, so the 255 seen on unlisted ids can
    // only have been written by the parser.
    tRfDevCfg cfg = zeroed<tRfDevCfg>();
    auto msg = parse_json(
        R"({"primative":"RfTypeConfig","items":[{"id":3,"type":0,"name":"空调"},{"id":7,"type":2,"name":"Curtain"}]})");
    ASSERT_EQ(ParseSrvDevRfCfgJson(msg.get(), &cfg), 0);
    for (unsigned id = 0; id < CNT_RF_DEV_MAX; ++id) {
        const tRfDevName& e = cfg.RfDevNameMap.devName[id];
        if (id == 3) {
            EXPECT_EQ(e.devType, 0u);
            // The message carries this name as six UTF-8 bytes, and the parser has to store the
            // four GB2312 bytes instead.
            EXPECT_EQ(std::string(e.name, e.nameLen), kAirGb);
        } else if (id == 7) {
            EXPECT_EQ(e.devType, 2u);
            EXPECT_EQ(std::string(e.name, e.nameLen), "Curtain");
        } else {
            EXPECT_EQ(e.devType, 255u) << id;
        }
    }
}

TEST_F(RfJsonTest, TypeConfigRejectsBadLists)
{
    // Out-of-range ids (32 and -1) are refused silently, while a missing list, a list of the wrong
    // kind, a null item or an absent key each print one line. A null item is reported as a missing
    // id because the id is the first key looked up.
    struct Case {
        const char* msg;
        const char* line;
    } cases[] = {
        {R"({"primative":"RfTypeConfig"})", "Error:  get rf device config obj error\n"},
        {R"({"primative":"RfTypeConfig","items":{"id":1}})", "Error:  get rf device config obj error\n"},
        {R"({"primative":"RfTypeConfig","items":[{"id":32,"type":0,"name":"x"}]})", ""},
        {R"({"primative":"RfTypeConfig","items":[{"id":-1,"type":0,"name":"x"}]})", ""},
        {R"({"primative":"RfTypeConfig","items":[null]})", "Error:  get rf id obj error\n"},
        {R"({"primative":"RfTypeConfig","items":[{"id":1,"name":"x"}]})", "Error:  get rf type obj error\n"},
        {R"({"primative":"RfTypeConfig","items":[{"id":1,"type":1}]})", "Error:  get rf mode name obj error\n"},
    };
    for (const auto& c : cases) {
        tRfDevCfg cfg = zeroed<tRfDevCfg>();
        auto msg = parse_json(c.msg);
        EXPECT_EQ(captured([&] { return ParseSrvDevRfCfgJson(msg.get(), &cfg); }), -1) << c.msg;
        EXPECT_EQ(out, c.line) << c.msg;
    }
}

TEST_F(RfJsonTest, ReportListsIdsTwoToThirtyOneAndRoundTrips)
{
    tRfDevName air = rf_name(kAirGb, RF_DEV_TYPE_AIR);
    tRfDevName nine = rf_name(kNineGb, RF_DEV_TYPE_LED);
    tRfDevName zero = rf_name("zero", RF_DEV_TYPE_LED);
    // Ids 2 and 31 are the two ends of the reported range, so an off-by-one at either end alters
    // the text.
    sys_state_set_rf_dev_name(2, &air);
    sys_state_set_rf_dev_name(31, &nine);
    sys_state_set_rf_dev_name(0, &zero);  // not reported

    std::string expect = R"({ "primative": "RfConfigReport", "device": [ { "id": 2, "type": 0, "name": "空调" })";
    for (int id = 3; id <= 30; ++id)
        expect += ", { \"id\": " + std::to_string(id) + ", \"type\": 255, \"name\": \"\" }";
    expect += R"(, { "id": 31, "type": 1, "name": "一二三四五六七八九" } ] })";
    std::string text = printed(GenRfCfgJson());
    EXPECT_EQ(text, expect);

    // The report's list read back gives the stored entries, the long name whole.
    auto report = parse_json(text);
    json_object* device = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(report.get(), "device", &device));
    tRfDevNameMap map = zeroed<tRfDevNameMap>();
    ASSERT_EQ(ParseRfDevNameListJson(device, &map), 0);
    auto stored = sys_state_get_rf_dev_name_map();
    // The comparison starts at 2 because ids 0 and 1 are not in the report. Id 0 holds "zero" in
    // the store, and that name cannot come back from the text.
    for (unsigned id = 2; id < CNT_RF_DEV_MAX; ++id) {
        EXPECT_TRUE(same_bytes(map.devName[id], stored->devName[id])) << id;
    }
}

TEST_F(RfJsonTest, NameTooLongForTheFieldIsCutAtACharacter)
{
    tRfDevCfg cfg = zeroed<tRfDevCfg>();
    auto msg = parse_json(R"({"items":[{"id":4,"type":1,"name":"一二三四五六七八九十"}]})");
    ASSERT_EQ(ParseSrvDevRfCfgJson(msg.get(), &cfg), 0);
    const tRfDevName& e = cfg.RfDevNameMap.devName[4];
    // Ten characters need 20 GB2312 bytes. Nine whole ones, 9 * 2 = 18 bytes, are kept and
    // followed by a terminator; nameLen gives the shortened length. Cutting inside a pair would
    // leave half a character at the end.
    EXPECT_EQ(e.nameLen, 18u);
    EXPECT_EQ(std::string(e.name, 18), kNineGb);
    EXPECT_EQ(e.name[18], '\0');
}

TEST_F(RfJsonTest, ModeConfigReadsNamesAndOptionalLists)
{
    tRfDevCfg cfg = zeroed<tRfDevCfg>();
    // A non-zero start value shows that parsing resets syncVal, which has no key in the message.
    cfg.modeCfg.syncVal = 9;
    auto msg = parse_json(R"({"primative":"ACModeConfig","items":[{"id":1,"name":"Cool"},{"id":5,"name":"ignored"},
        {"id":4,"name":"0123456789012345678901234567890123456789"}],"channels":[{"id":2,"name":"Ch2"}]})");
    ASSERT_EQ(ParseSrvDevRfModeCfgJson(msg.get(), &cfg), 0);
    EXPECT_EQ(cfg.modeCfg.syncVal, 0);
    EXPECT_STREQ(cfg.modeCfg.airModelName1, "Cool");
    // The 40-digit name is cut to its first 31 bytes and still terminated, without failing the
    // message. Id 5 is likewise tolerated, but its name is dropped.
    EXPECT_STREQ(cfg.modeCfg.airModelName4, "0123456789012345678901234567890");  // 31 bytes
    EXPECT_STREQ(cfg.modeCfg.airModelName5, "");
    // recvFlag tells an optional list that was absent (0) from one that arrived (1), so a reader
    // need not guess from empty names.
    EXPECT_EQ(cfg.brightnessCfg.recvFlag, 0);
    EXPECT_EQ(cfg.channelCfg.recvFlag, 1);
    EXPECT_STREQ(cfg.channelCfg.channelName2, "Ch2");

    // An empty "items" is accepted, which lets the third and fourth cases reach the errors of the
    // optional lists. Leaving "items" out fails even when another list is present. Inside any
    // list, an entry needs both id and name.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"items":[{"name":"x"}]})", "Error:  get rf mode id obj error\n"},
        {R"({"items":[{"id":1}]})", "Error:  get rf mode name obj error\n"},
        {R"({"items":[],"brightness":[{"id":1}]})", "Error:  get rf brightness name obj error\n"},
        {R"({"items":[],"channels":[{"name":"x"}]})", "Error:  get rf channels id obj error\n"},
        {R"({"brightness":[]})", "Error:  get rf mode config obj error\n"},
    };
    for (const auto& c : bad) {
        auto m = parse_json(c.msg);
        EXPECT_EQ(captured([&] { return ParseSrvDevRfModeCfgJson(m.get(), &cfg); }), -1) << c.msg;
        EXPECT_EQ(out, c.line);
    }
}

TEST_F(RfJsonTest, ModeConfigReportHasFourItemsAndRoundTrips)
{
    tRfAirModelCfg mode = zeroed<tRfAirModelCfg>();
    strcpy(mode.airModelName1, "Cool");
    // Mode names go out with the same bytes they are stored in, unlike the RF device names, which
    // are converted to GB2312 and back.
    strcpy(mode.airModelName3, "制热");
    strcpy(mode.airModelName5, "not sent");
    save_rf_air_model_name_cfg(&mode);
    std::string text = printed(GenAirModelNameCfgJson());
    EXPECT_EQ(text, R"({ "primative": "ACModeConfig", "items": [ { "id": 1, "name": "Cool" }, )"
                    R"({ "id": 2, "name": "" }, { "id": 3, "name": "制热" }, { "id": 4, "name": "" } ] })");
    tRfDevCfg back = zeroed<tRfDevCfg>();
    ASSERT_EQ(ParseSrvDevRfModeCfgJson(parse_json(text).get(), &back), 0);
    // The expected struct is brought to what the text can carry: syncVal is 0 after parsing, and
    // the fifth name was not sent. Without this the byte comparison below would fail on the fifth
    // name.
    mode.syncVal = 0;
    memset(mode.airModelName5, 0, sizeof mode.airModelName5);
    EXPECT_TRUE(same_bytes(back.modeCfg, mode));
}

TEST_F(RfJsonTest, ChannelNamesTakeFiveEntriesAndNeedBothLists)
{
    tChannNameConfig cfg = zeroed<tChannNameConfig>();
    // Slots fill by position, not by id: preview id 9 lands in slot 0. Only five projector entries
    // have a slot, so the sixth is dropped without an error. Ids are kept in one byte, hence 261 -
    // 256 = 5.
    auto msg = parse_json(R"({"primative":"ChannNameConfig","projector":[{"id":1,"name":"HDMI"},{"id":2,"name":"VGA"},
        {"id":3,"name":"c"},{"id":4,"name":"d"},{"id":261,"name":"e"},{"id":6,"name":"sixth"}],
        "preview":[{"id":9,"name":"Cam"}]})");
    ASSERT_EQ(ParseSrvChannNameCfgJson(msg.get(), &cfg), 0);
    EXPECT_EQ(cfg.projector[4].id, 5);  // low byte of 261
    EXPECT_STREQ(cfg.projector[4].name, "e");
    EXPECT_EQ(cfg.preview[0].id, 9);
    EXPECT_STREQ(cfg.preview[1].name, "");

    tChannNameConfig part = zeroed<tChannNameConfig>();
    auto noPreview = parse_json(R"({"projector":[{"id":1,"name":"HDMI"}]})");
    EXPECT_EQ(captured([&] { return ParseSrvChannNameCfgJson(noPreview.get(), &part); }), -1);
    EXPECT_EQ(out, "Error:  get preview config obj error\n");
    auto noName = parse_json(R"({"projector":[{"id":1}],"preview":[]})");
    EXPECT_EQ(captured([&] { return ParseSrvChannNameCfgJson(noName.get(), &part); }), -1);
    EXPECT_EQ(out, "Error:  get name obj error\n");
}

TEST_F(RfJsonTest, ChannelNameReportSkipsEmptyNamesAndRoundTrips)
{
    tChannNameConfig cfg = zeroed<tChannNameConfig>();
    // The brace form zero-fills the rest of the name array, which the byte comparison at the end
    // relies on. Slots 1, 3 and 4 stay empty to leave gaps in the list.
    cfg.projector[0] = {1, "HDMI"};
    cfg.projector[2] = {3, "VGA"};
    cfg.preview[1] = {7, "Cam"};
    save_chann_name_cfg(&cfg);
    std::string text = printed(GenChannNameCfgJson());
    EXPECT_EQ(text, R"({ "primative": "ChannNameConfig", "projector": [ { "id": 1, "name": "HDMI" }, )"
                    R"({ "id": 3, "name": "VGA" } ], "preview": [ { "id": 7, "name": "Cam" } ] })");
    tChannNameConfig back = zeroed<tChannNameConfig>();
    ASSERT_EQ(ParseSrvChannNameCfgJson(parse_json(text).get(), &back), 0);
    // Names travel packed to the front of each list: the documented asymmetry.
    EXPECT_EQ(back.projector[1].id, 3);
    EXPECT_STREQ(back.projector[1].name, "VGA");
    EXPECT_TRUE(same_bytes(back.preview[0], cfg.preview[1]));
}

TEST_F(RfJsonTest, ModeNamesLoadFromTheSideFileAtStart)
{
    const char* path = "/opt/smp86xx/config/rfAirModelJsonCfg";
    tRfDevCfg cfg = zeroed<tRfDevCfg>();
    EXPECT_EQ(LoadRfModelNameCfgJson(&cfg), -1);  // no file

    // The closing brace is left out so that the text does not parse. Unlike the missing file
    // above, this case is checked for its error line.
    root.write(path, "{\"primative\":\"ACModeConfig\"");
    EXPECT_EQ(captured([&] { return LoadRfModelNameCfgJson(&cfg); }), -1);
    EXPECT_EQ(out, "Error:  can't get parsed json object in function:LoadRfModelNameCfgJson\n");

    // Valid JSON with a bad item gives two lines in call order, first from the shared parser, then
    // from the loader that called it.
    root.write(path, R"({"primative":"ACModeConfig","items":[{"id":1}]})");
    EXPECT_EQ(captured([&] { return LoadRfModelNameCfgJson(&cfg); }), -1);
    EXPECT_EQ(out,
              "Error:  get rf mode name obj error\n"
              "Error:  ParseSrvDevRfModeCfgJson in function:LoadRfModelNameCfgJson\n");

    root.write(path,
               R"({"primative":"ACModeConfig","items":[{"id":2,"name":"Dry"}],"brightness":[{"id":1,"name":"Hi"}]})");
    // The start-up entry point puts the result in the store, so the checks go through the getters.
    // The brightness list arrives by the same route as the mode names.
    load_rf_air_model_name_cfg();
    EXPECT_STREQ(sys_cfg_get_air_model_name_cfg()->airModelName2, "Dry");
    EXPECT_EQ(GetRfCfgBrightnessName()->recvFlag, 1);
    EXPECT_STREQ(GetRfCfgBrightnessName()->brightnessName1, "Hi");
}

}  // namespace
