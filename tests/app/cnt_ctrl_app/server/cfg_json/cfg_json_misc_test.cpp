/*
 * Drives the parsers and report generators for power interfaces, sensors, card lists, the iots
 * list, the account and the screens with literal JSON. Some parsers fill a record handed in by the
 * test, while the card, iots and account parsers write to the store, so those tests look at files
 * under the temporary board root or at the store's getters. Reports are built from a saved or
 * given record and, where the format allows it, parsed again and compared byte for byte. Rejected
 * input is checked through the return code and mostly through the exact line on standard output,
 * which captured leaves in out. Hooks and stored records outlive a single test, so each test sets
 * up the state it relies on.
 */
#include "app/cnt_ctrl_app/server/cfg_json_misc.h"

#include <sys/stat.h>

#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "tests/app/cnt_ctrl_app/server/cfg_json/cfg_json_fixture.h"

void load_device_id();  // store start-up step (device_id.cpp)

namespace {

// Accepted rows use 1 or 3 for the extend outlet, 2 or 3 for the screen and 3 or 4 for the main
// one, with no number used twice. A shared number such as 1, 3, 3 prints the config error, while a
// number outside an outlet's own pair, such as screen 1, returns -1 silently. Row 2, 2, 4 has both
// problems and stays silent, so the pair check comes before the check for shared numbers.
TEST_F(CfgJsonTest, PowerInterfaceCases)
{
    struct Case {
        int ext, scr, main;
        int rc;
        const char* line;
    } cases[] = {
        {3, 2, 4, 0, ""},
        {1, 2, 3, 0, ""},
        {1, 3, 4, 0, ""},
        {1, 2, 4, 0, ""},
        {1, 3, 3, -1, "Error:  get power interface config error\n"},
        {3, 3, 4, -1, "Error:  get power interface config error\n"},
        {3, 2, 3, -1, "Error:  get power interface config error\n"},
        {2, 2, 4, -1, ""},
        {1, 1, 4, -1, ""},
        {1, 2, 2, -1, ""},
        {257, 2, 4, 0, ""},  // low byte 1
    };
    for (const auto& c : cases) {
        std::string text = "{\"primative\":\"PowerInterfaceConfig\",\"extendPowerInterface\":" + std::to_string(c.ext) +
                           ",\"screenPowerInterface\":" + std::to_string(c.scr) +
                           ",\"mainPowerInterface\":" + std::to_string(c.main) + "}";
        // A new zeroed record for each row keeps values of an earlier row from satisfying the
        // checks below.
        cnt_power_interface_cfg cfg = zeroed<cnt_power_interface_cfg>();
        EXPECT_EQ(captured([&] { return ParseSrvDevPowerInterfaceCfgJson(parse_json(text).get(), &cfg); }), c.rc)
            << text;
        EXPECT_EQ(out, c.line) << text;
        if (c.rc == 0) {
            // The record keeps the low byte: 257 is 0x101, so it is stored as 1 and passes like
            // the row 1, 2, 4.
            EXPECT_EQ(cfg.extendPowerInterface, c.ext & 0xFF);
            EXPECT_EQ(cfg.mainPowerInterface, c.main);
        }
    }
    // An absent member gets a message with its own name, unlike a bad combination, which gets the
    // general one.
    auto missing = parse_json(R"({"extendPowerInterface":1,"mainPowerInterface":4})");
    cnt_power_interface_cfg cfg = zeroed<cnt_power_interface_cfg>();
    EXPECT_EQ(captured([&] { return ParseSrvDevPowerInterfaceCfgJson(missing.get(), &cfg); }), -1);
    EXPECT_EQ(out, "Error:  get screenPowerInterface obj error\n");

    // The initializer follows the record's order of extend, screen, main, as the report below
    // shows.
    cnt_power_interface_cfg stored = {3, 2, 4};
    save_power_interface_cfg(&stored);
    std::string text = printed(GenPowerInterfaceCfgJson());
    EXPECT_EQ(text, R"({ "primative": "PowerInterfaceConfig", "extendPowerInterface": 3, "screenPowerInterface": 2, )"
                    R"("mainPowerInterface": 4 })");
    // The generated text must be accepted by the parser as it stands, including the primative
    // member that the hand-written message above leaves out.
    ASSERT_EQ(ParseSrvDevPowerInterfaceCfgJson(parse_json(text).get(), &cfg), 0);
    EXPECT_TRUE(same_bytes(cfg, stored));
}

// Takes the arguments in the order of the JSON members. The record's order is different, as the
// initializers in SensorsReportAndRoundTrip show.
std::string sensor_item(int vendor, int addr, int product, int baud)
{
    return "{\"vendorId\":" + std::to_string(vendor) + ",\"addrCode\":" + std::to_string(addr) +
           ",\"productId\":" + std::to_string(product) + ",\"baudRate\":" + std::to_string(baud) + "}";
}

// Covers the limit of eight sensors, the range checks on each item and the special handling of an
// empty list.
TEST_F(CfgJsonTest, SensorsTakeEightItemsAndCheckEachOne)
{
    std::string items;
    // Ten items with addresses 10 to 19 go in. The parse still succeeds and keeps the first eight,
    // so index 7 holds address 17.
    for (int i = 0; i < 10; ++i) items += (i ? "," : "") + sensor_item(2, 10 + i, 3, 5);
    envpara_table_cfg_Typedef cfg = zeroed<envpara_table_cfg_Typedef>();
    ASSERT_EQ(ParseSrvDevEnvSensorsCfgJson(parse_json("{\"enable\":1,\"items\":[" + items + "]}").get(), &cfg), 0);
    EXPECT_EQ(cfg.envparaSensorNum, 8);
    EXPECT_EQ(cfg.enableEnvpara, 1);
    EXPECT_EQ(cfg.envparaCfg[7].addrCode, 17);
    // Vendor and product count from 1 in JSON and from 0 in the record: vendorId 2 is stored as 1
    // and productId 3 as 2.
    EXPECT_EQ(cfg.envparaCfg[7].manufacturer, 1);
    EXPECT_EQ(cfg.envparaCfg[7].sensorType, 2);

    // Values just outside the limits are refused and not cut to a byte: vendorId 256 fails,
    // although its low byte would be 0. Addresses 128 and -1 fail, while 127 passes in the round
    // trip below. Baud rate codes 1 and 12 fail, while 2 and 11 are accepted.
    struct Case {
        std::string item;
        const char* line;
    } bad[] = {
        {sensor_item(0, 1, 1, 5), "get env para sensors vendorId error"},
        {sensor_item(256, 1, 1, 5), "get env para sensors vendorId error"},
        {sensor_item(1, 128, 1, 5), "get env para sensors addrCode Num error"},
        {sensor_item(1, -1, 1, 5), "get env para sensors addrCode Num error"},
        {sensor_item(1, 1, 0, 5), "get env para sensors productId error"},
        {sensor_item(1, 1, 1, 12), "get env para sensors baudRate Num error"},
        {sensor_item(1, 1, 1, 1), "get env para sensors baudRate Num error"},
        {R"({"addrCode":1,"productId":1,"baudRate":5})", "get env para sensors vendorId obj error"},
        {R"({"vendorId":1,"productId":1,"baudRate":5})", "get env para sensors addrCode obj error"},
        {R"({"vendorId":1,"addrCode":1,"baudRate":5})", "get env para sensors productId obj error"},
        {R"({"vendorId":1,"addrCode":1,"productId":1})", "get env para sensors baudRate obj error"},
    };
    for (const auto& c : bad) {
        // A valid item stands before the bad one, so the error has to come from the second element
        // and a good first item does not save the list.
        std::string text = "{\"enable\":1,\"items\":[" + sensor_item(1, 1, 1, 2) + "," + c.item + "]}";
        EXPECT_EQ(captured([&] { return ParseSrvDevEnvSensorsCfgJson(parse_json(text).get(), &cfg); }), -1) << text;
        EXPECT_EQ(out, std::string("Error:  ") + c.line + "\n");
    }
    // Both top-level members are required: the first message lacks enable and the second lacks
    // items, and each gets its own line.
    EXPECT_EQ(captured([&] { return ParseSrvDevEnvSensorsCfgJson(parse_json(R"({"items":[]})").get(), &cfg); }), -1);
    EXPECT_EQ(out, "Error:  get env para sensors device enable config obj error\n");
    EXPECT_EQ(captured([&] { return ParseSrvDevEnvSensorsCfgJson(parse_json(R"({"enable":1})").get(), &cfg); }), -1);
    EXPECT_EQ(out, "Error:  get env para sensors device items config obj error\n");

    // An empty list is valid, but it turns the function off: enable 1 in the message becomes 0 in
    // the record. The earlier successful parse had set enable 1 and eight sensors in cfg, so the
    // zeros must have been written by the parser.
    ASSERT_EQ(ParseSrvDevEnvSensorsCfgJson(parse_json(R"({"enable":1,"items":[]})").get(), &cfg), 0);
    EXPECT_EQ(cfg.enableEnvpara, 0);
    EXPECT_EQ(cfg.envparaSensorNum, 0);
}

// Saves records, reads them back as a report and parses that report again.
TEST_F(CfgJsonTest, SensorsReportAndRoundTrip)
{
    envpara_table_cfg_Typedef none = zeroed<envpara_table_cfg_Typedef>();
    none.enableEnvpara = 1;
    save_env_para_cfg(&none);
    // With no sensors the report leaves items out altogether. Such a report cannot be parsed back,
    // because the parser requires that member.
    EXPECT_EQ(printed(GenSensorsCfgJson()), R"({ "primative": "SensorsConfig", "enable": 1 })");

    envpara_table_cfg_Typedef cfg = zeroed<envpara_table_cfg_Typedef>();
    // Any value but 0 or 1 would do here: the report has to turn 5 into a plain 1.
    cfg.enableEnvpara = 5;
    cfg.envparaSensorNum = 2;
    // The record's order is vendor, product, address, baud rate. So {1, 2, 5, 6} is reported as
    // vendorId 2, productId 3, addrCode 5, baudRate 6.
    cfg.envparaCfg[0] = {1, 2, 5, 6};
    // Holds the lowest stored vendor and product together with the highest accepted address and
    // baud rate code, so the round trip also covers the limits.
    cfg.envparaCfg[1] = {0, 0, 127, 11};
    // Keeps anything the save prints out of the test log.
    captured([&] {
        save_env_para_cfg(&cfg);
        return 0;
    });
    std::string text = printed(GenSensorsCfgJson());
    EXPECT_EQ(text, R"({ "primative": "SensorsConfig", "enable": 1, "items": [ )"
                    R"({ "vendorId": 2, "addrCode": 5, "productId": 3, "baudRate": 6 }, )"
                    R"({ "vendorId": 1, "addrCode": 127, "productId": 1, "baudRate": 11 } ] })");
    envpara_table_cfg_Typedef back = zeroed<envpara_table_cfg_Typedef>();
    ASSERT_EQ(ParseSrvDevEnvSensorsCfgJson(parse_json(text).get(), &back), 0);
    // The 5 was reported as 1, so the expected record is adjusted before the bytes are compared.
    cfg.enableEnvpara = 1;
    EXPECT_TRUE(same_bytes(back, cfg));
}

// Follows a card list from the message to the file and the in-memory copy, then shows that refused
// messages leave the file as it was.
TEST_F(CfgJsonTest, IcDataListIsWrittenWholeUnderTheListLock)
{
    // A card number may come as decimal text or as a JSON integer, and the list here mixes both.
    ASSERT_EQ(
        ParseSrvIcDataCfgJson(parse_json(R"({"primative":"IcDataConfig","syncValue":-7,"data":["1234",5678]})").get()),
        0);
    // The file is a row of little-endian 32-bit words: sync value -7 (f9 ff ff ff), count 2, then
    // 1234 (0x04d2) and 5678 (0x162e). The length 16 must be given because the bytes contain
    // zeros.
    const std::string expect("\xf9\xff\xff\xff\x02\x00\x00\x00\xd2\x04\x00\x00\x2e\x16\x00\x00", 16);
    EXPECT_EQ(root.read(REC_PATH_IC_DATA), expect);
    {
        // g lives in this inner block so that whatever it holds is given up before the generator
        // and the next parses use the list.
        auto g = sys_cfg_get_ic_data_sync_cfg();
        EXPECT_EQ(g->syncVal, -7);
        EXPECT_EQ(g->icDataNum, 2u);
    }
    // The report carries the sync value and the number of cards, not the cards themselves. The
    // generator also prints the same text with its own name in front, which is why the call is
    // captured.
    EXPECT_EQ(captured([] { return printed(GenIcDataSyncCfgJson()); }),
              R"({ "primative": "IcDataReportSync", "syncValue": -7, "IcDataNum": 2 })");
    EXPECT_EQ(out,
              "GenIcDataSyncCfgJson:{ \"primative\": \"IcDataReportSync\", \"syncValue\": -7, \"IcDataNum\": 2 }\r\n");

    // Card numbers that are not decimal numbers of 32 bits change nothing.
    for (const char* bad : {R"(["12a"])", R"([""])", R"(["4294967296"])", R"([-1])", R"([4294967296])", R"([1.5])",
                            R"([null])", R"([" 12"])"}) {
        // The messages carry sync value 9, so a partly applied message would show in the file as
        // well as a changed card. The number 4294967296 is 2 to the power of 32, one more than
        // fits.
        std::string text = std::string(R"({"syncValue":9,"data":)") + bad + "}";
        EXPECT_EQ(captured([&] { return ParseSrvIcDataCfgJson(parse_json(text).get()); }), -1) << bad;
        EXPECT_EQ(out, "Error:  get ic data card number error\n");
    }
    // The file still starts with -7 and holds both cards, so nothing of the refused messages was
    // written.
    EXPECT_EQ(root.read(REC_PATH_IC_DATA), expect);
    EXPECT_EQ(captured([&] { return ParseSrvIcDataCfgJson(parse_json(R"({"data":[]})").get()); }), -1);
    EXPECT_EQ(out, "Error:  get sync Value obj error\n");
    EXPECT_EQ(ParseSrvIcDataCfgJson(parse_json(R"({"syncValue":1})").get()), -1);

    // 4294967295 is the largest number that fits in 32 bits. The file shrinks from 16 to 12 bytes,
    // so the second card of the older list does not stay behind the new one.
    ASSERT_EQ(ParseSrvIcDataCfgJson(parse_json(R"({"syncValue":3,"data":["4294967295"]})").get()), 0);
    EXPECT_EQ(root.read(REC_PATH_IC_DATA), std::string("\x03\0\0\0\x01\0\0\0\xff\xff\xff\xff", 12));
}

// The hook lambda captures nothing, so it records into a static list, which has to be cleared
// before use.
struct HookLog {
    static std::vector<int> thirdRf;
};
std::vector<int> HookLog::thirdRf;

// The parser's result is not looked at here. The stored file, the printed switch state and the
// hook calls show what it did.
TEST_F(CfgJsonTest, IotListIsStoredAsTextOrNull)
{
    StoreHooks hooks = {};
    hooks.setThirdRfDevCfgEnable = [](uint8_t able) { HookLog::thirdRf.push_back(able); };
    store_set_hooks(hooks);
    HookLog::thirdRf.clear();

    captured([] {
        ParseSrvDevIotCfgJson(parse_json(R"({"primative":"IotCfg","iots":[{"id":1,"url":"a/b"}]})").get());
        return 0;
    });
    // Just the iots array is stored, not the message around it, and in json-c's spaced form, which
    // also writes a slash as \/.
    EXPECT_EQ(root.read(THIRD_RF_DEV_JSON_FILE), R"([ { "id": 1, "url": "a\/b" } ])");
    EXPECT_EQ(out, "gThirdRfDevEnable: 1\r\n");

    // Longer than 4095 bytes: the stored list and switch stay.
    std::string big = R"({"iots":[")" + std::string(5000, 'x') + R"("]})";
    // The 5000 letters alone exceed the limit, whatever the brackets and spaces add.
    captured([&] {
        ParseSrvDevIotCfgJson(parse_json(big).get());
        return 0;
    });
    EXPECT_EQ(root.read(THIRD_RF_DEV_JSON_FILE), R"([ { "id": 1, "url": "a\/b" } ])");

    captured([] {
        ParseSrvDevIotCfgJson(parse_json(R"({"primative":"IotCfg","iots":[]})").get());
        return 0;
    });
    // An empty list is stored as the text null and not as [ ], and it switches the function off.
    EXPECT_EQ(root.read(THIRD_RF_DEV_JSON_FILE), "null");
    EXPECT_EQ(out, "gThirdRfDevEnable: 0\r\n");
    // Three messages were parsed but the hook ran twice: the oversized one neither stored its list
    // nor touched the switch.
    EXPECT_EQ(HookLog::thirdRf, (std::vector<int>{1, 0}));
    // Takes the lambda out again so that later tests do not add to this log.
    store_set_hooks(StoreHooks{});
}

// Covers storing the account, the access rights of its file, the report with the device id and the
// refusal of incomplete messages.
TEST_F(CfgJsonTest, OpenApiAccountIsStoredPrivatelyAndReported)
{
    auto msg = parse_json(
        R"({"primative":"OpenAPIAccount","account":"teacher","signPass":"e10adc3949ba59abbe56e057f20f883e","signType":1,"syncValue":42})");
    ASSERT_EQ(ParseSrvOpenApiAccountCfgJson(msg.get()), 0);
    tOpenApiAccountInfo info = sys_cfg_get_open_api_account_info();
    EXPECT_STREQ(info.account, "teacher");
    // A password digest fills the 32-byte field.
    EXPECT_EQ(std::string(info.signPass, sizeof info.signPass), "e10adc3949ba59abbe56e057f20f883e");
    EXPECT_EQ(info.signType, 1u);
    EXPECT_EQ(info.syncValue, 42u);
    struct stat st;
    ASSERT_EQ(stat(root.at(REC_PATH_OPEN_API_ACCOUNT).c_str(), &st), 0);
    // The file holds a password, so the owner alone may read or write it, and the test compares
    // all nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The id file has to exist before load_device_id runs, and the load has to come before the
    // report, which shows the id as uuid.
    root.write("/opt/smp86xx/devid", "2812345678");
    captured([] {
        load_device_id();
        return 0;
    });
    std::string text = printed(GenOpenApiAccountInfoJson(info));
    // The report has no syncValue, so unlike the other formats it cannot be parsed back: the
    // parser requires that member.
    EXPECT_EQ(text, R"({ "primative": "AccountInfoReport", "uuid": "2812345678", "account": "teacher", )"
                    R"("signPass": "e10adc3949ba59abbe56e057f20f883e", "signType": 1 })");

    // Each of the first four messages lacks one member and must be told apart by its line. The
    // last account has 34 characters, two more than allowed, and is refused and not cut.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"signPass":"p","signType":1,"syncValue":1})", "Error:  get account obj error\n"},
        {R"({"account":"a","signType":1,"syncValue":1})", "Error:  get signPass obj error\n"},
        {R"({"account":"a","signPass":"p","syncValue":1})", "Error:  get signType obj error\n"},
        {R"({"account":"a","signPass":"p","signType":1})", "Error:  get syncValue obj error\n"},
        {R"({"account":"0123456789012345678901234567890123","signPass":"p","signType":1,"syncValue":1})",
         "Error:  account is longer than 32 bytes\n"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(captured([&] { return ParseSrvOpenApiAccountCfgJson(parse_json(c.msg).get()); }), -1);
        EXPECT_EQ(out, c.line);
    }
    // None of the refused messages replaced the account stored at the start of the test.
    EXPECT_STREQ(sys_cfg_get_open_api_account_info().account, "teacher");
}

// Covers the limit of two screens, the address conversion, the masked text and the checks on each
// member.
TEST_F(CfgJsonTest, HuaweiScreensTakeTwoEntriesAndDottedAddresses)
{
    auto msg = parse_json(R"({"primative":"HuaWeiScrConfig","isPwrCtrl":1,"userName":"admin","passWord":"s3cret",
        "otherCfg":[{"scrId":1,"isCtrl":1,"ip":"192.168.1.20"},{"scrId":2,"isCtrl":0,"ip":"10.0.0.2"},
        {"scrId":3,"isCtrl":1,"ip":"10.0.0.3"}]})");
    huaWeiScreenCfgInfo_t cfg = zeroed<huaWeiScreenCfgInfo_t>();
    ASSERT_EQ(ParseSrvHuaWeiScrCfgJson(msg.get(), &cfg), 0);
    // The third screen is dropped without an error, so the call still returns 0.
    EXPECT_EQ(cfg.screenNum, 2);
    EXPECT_EQ(cfg.otherCfg[0].ip, 0xC0A80114u);
    EXPECT_STREQ(cfg.passWord, "s3cret");

    // One object serves both texts. The masked text has to be taken first, because printed
    // releases the object.
    json_object* gen = GenHuaWeiCfgJsonFromRecord(&cfg);
    EXPECT_EQ(HuaWeiCfgJsonMaskedText(gen),
              R"({ "primative": "HuaWeiScrConfig", "isPwrCtrl": 1, "userName": "admin", "passWord": "******", )"
              R"("otherCfg": [ { "scrId": 1, "isCtrl": 1, "ip": "192.168.1.20" }, )"
              R"({ "scrId": 2, "isCtrl": 0, "ip": "10.0.0.2" } ] })");
    std::string text = printed(gen);
    // Masking must leave the object itself alone: the text printed afterwards still has the real
    // password, which the round trip below needs.
    EXPECT_NE(text.find(R"("passWord": "s3cret")"), std::string::npos);
    huaWeiScreenCfgInfo_t back = zeroed<huaWeiScreenCfgInfo_t>();
    ASSERT_EQ(ParseSrvHuaWeiScrCfgJson(parse_json(text).get(), &back), 0);
    EXPECT_TRUE(same_bytes(back, cfg));

    huaWeiScreenCfgInfo_t empty = zeroed<huaWeiScreenCfgInfo_t>();
    ASSERT_EQ(ParseSrvHuaWeiScrCfgJson(
                  parse_json(R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[]})").get(), &empty),
              0);
    EXPECT_EQ(empty.screenNum, 0);
    // With no screens the report leaves otherCfg out, and the parser would refuse that text, since
    // it requires the member even when it is empty.
    EXPECT_EQ(printed(GenHuaWeiCfgJsonFromRecord(&empty)),
              R"({ "primative": "HuaWeiScrConfig", "isPwrCtrl": 0, "userName": "u", "passWord": "p" })");

    // Screen id 256 is refused and not cut to a byte, and the last part of an address may not
    // exceed 255. The password in the last row has 32 characters, one more than the limit of 31.
    struct Case {
        const char* msg;
        const char* line;
    } bad[] = {
        {R"({"userName":"u","passWord":"p","otherCfg":[]})", "get huawei screen isPwrCtrl obj error"},
        {R"({"isPwrCtrl":0,"passWord":"p","otherCfg":[]})", "get huawei screen userName config obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","otherCfg":[]})", "get huawei screen passWord config obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p"})", "get huawei screen otherCfg config obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[{"isCtrl":1,"ip":"1.2.3.4"}]})",
         "get huawei screen scrId obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[{"scrId":256,"isCtrl":1,"ip":"1.2.3.4"}]})",
         "get huawei screen scrId error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[{"scrId":1,"ip":"1.2.3.4"}]})",
         "get huawei screen isCtrl obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[{"scrId":1,"isCtrl":1}]})",
         "get huawei screen ip obj error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":[{"scrId":1,"isCtrl":1,"ip":"1.2.3.400"}]})",
         "get huawei screen ip error"},
        {R"({"isPwrCtrl":0,"userName":"u","passWord":"0123456789abcdef0123456789abcdef","otherCfg":[]})",
         "passWord is longer than 31 bytes"},
    };
    for (const auto& c : bad) {
        // The parser may have filled part of the record before it fails, so each row starts with a
        // zeroed one.
        huaWeiScreenCfgInfo_t r = zeroed<huaWeiScreenCfgInfo_t>();
        EXPECT_EQ(captured([&] { return ParseSrvHuaWeiScrCfgJson(parse_json(c.msg).get(), &r); }), -1) << c.msg;
        EXPECT_EQ(out, std::string("Error:  ") + c.line + "\n");
    }
}

}  // namespace

namespace {

// Arrays and objects of the wrong JSON type count as missing; scalars take
// json-c's integer conversion.
TEST_F(CfgJsonTest, WrongTypesAreRejectedLikeMissingMembers)
{
    envpara_table_cfg_Typedef env = zeroed<envpara_table_cfg_Typedef>();
    huaWeiScreenCfgInfo_t scr = zeroed<huaWeiScreenCfgInfo_t>();
    cnt_power_interface_cfg pwr = zeroed<cnt_power_interface_cfg>();
    // The parsers take different record types, so each row pairs a lambda with an untyped pointer.
    // The cast in the lambda must name the type of the record given in the same row. Rows with
    // nullptr use parsers that take no record.
    struct Case {
        const char* name;
        int (*parse)(json_object*, void*);
        void* rec;
        const char* msg;
    } cases[] = {
        {"sensors items",
         [](json_object* o, void* r) {
             return ParseSrvDevEnvSensorsCfgJson(o, static_cast<envpara_table_cfg_Typedef*>(r));
         },
         &env, R"({"enable":1,"items":{"vendorId":1}})"},
        {"sensor element",
         [](json_object* o, void* r) {
             return ParseSrvDevEnvSensorsCfgJson(o, static_cast<envpara_table_cfg_Typedef*>(r));
         },
         &env, R"({"enable":1,"items":[7]})"},
        {"ic data", [](json_object* o, void*) { return ParseSrvIcDataCfgJson(o); }, nullptr,
         R"({"syncValue":1,"data":"1234"})"},
        {"screens",
         [](json_object* o, void* r) { return ParseSrvHuaWeiScrCfgJson(o, static_cast<huaWeiScreenCfgInfo_t*>(r)); },
         &scr, R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":{"scrId":1}})"},
        {"screen element",
         [](json_object* o, void* r) { return ParseSrvHuaWeiScrCfgJson(o, static_cast<huaWeiScreenCfgInfo_t*>(r)); },
         &scr, R"({"isPwrCtrl":0,"userName":"u","passWord":"p","otherCfg":["1.2.3.4"]})"},
        {"outlet null",
         [](json_object* o, void* r) {
             return ParseSrvDevPowerInterfaceCfgJson(o, static_cast<cnt_power_interface_cfg*>(r));
         },
         &pwr, R"({"extendPowerInterface":null,"screenPowerInterface":2,"mainPowerInterface":4})"},
        {"not an object", [](json_object* o, void*) { return ParseSrvOpenApiAccountCfgJson(o); }, nullptr,
         R"(["account"])"},
    };
    for (const auto& c : cases) {
        auto msg = parse_json(c.msg);
        // Just the result is compared here, with the row's name to identify a failure. The printed
        // line is captured and not checked.
        EXPECT_EQ(captured([&] { return c.parse(msg.get(), c.rec); }), -1) << c.name;
    }
    // A number given as text is converted, as json-c converts it.
    ASSERT_EQ(
        ParseSrvDevPowerInterfaceCfgJson(
            parse_json(R"({"extendPowerInterface":"3","screenPowerInterface":2,"mainPowerInterface":4})").get(), &pwr),
        0);
    // The text "3" arrives as the number 3 and then passes the same outlet checks as a plain
    // number.
    EXPECT_EQ(pwr.extendPowerInterface, 3);
}

}  // namespace
