// Requests and reports to the server: the spaced text of every kind, and the
// cases where a value decides what a message holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/cnt_ctrl_app/server/srv_requests.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/app/cnt_ctrl_app/server/report_fixture.h"

namespace {

using report_test::text_of;

// Adds to the store fixture a way to build a message and keep what the builder printed, so tests
// can check the text and the print lines apart.
class SrvRequestsTest : public report_test::ReportStoreTest {
   protected:
    // Builds with the builder's own print lines kept out of the test output.
    std::string quiet(const std::function<json_object*()>& build)
    {
        // text_of() runs inside the capture and also releases the message, so callers get a plain
        // string and have nothing to free. printed_ holds the output of the latest build only.
        testing::internal::CaptureStdout();
        std::string s = text_of(build());
        printed_ = testing::internal::GetCapturedStdout();
        return s;
    }
    std::string printed_;
};

TEST_F(SrvRequestsTest, FixedKinds)
{
    // Above 2147483647 on purpose: handled as a signed 32-bit number, syncVal would come out as
    // -1294967296.
    setPanelLogoSyncValue(3000000000u);
    // The four values differ so that a swapped pair of keys shows up: 5, 4, 3, 2 must land in
    // prjValue, audValue, pcValue, centValue.
    tUserFeedback fb{5, 4, 3, 2};
    struct Case {
        const char* name;
        std::function<json_object*()> build;
        const char* text;
    } cases[] = {
        {"qrcode", [] { return GenDevRequestQrcodeJson(); }, "{ \"primative\": \"QrcodeRequest\" }"},
        {"feedback", [fb] { return GenDevUserFeedbackInfoJson(fb); },
         "{ \"primative\": \"UserFeedback\", \"prjValue\": 5, \"audValue\": 4, \"pcValue\": 3, \"centValue\": 2 }"},
        {"ip call", [] { return GenDevReqIpTalkJson(63); }, "{ \"primative\": \"IpCallRequest\", \"action\": 63 }"},
        {"sync result", [] { return GenDevLogoPicSyncResultJson(-1); },
         "{ \"primative\": \"ConfigSyncResult\", \"syncResult\": [ { \"type\": 2, \"syncResult\": -1 } ] }"},
        {"sync info", [] { return GenDevLogoPicSyncInfoJson(); },
         "{ \"primative\": \"ConfigSyncInfo\", \"syncInfo\": [ { \"type\": 2, \"syncVal\": 3000000000 } ] }"},
        {"sync value",
         [] {
             // The first member, 1, becomes the boolean true under "all". The second is the
             // largest 32-bit value and must stay positive.
             return GenSyncValueReportJson(tSyncValueInfo{1, 4294967295u});
         },
         "{ \"primative\": \"SyncValueReport\", \"all\": true, \"openAPIAccount\": 4294967295 }"},
        {"server 0",
         [] {
             // Only the last member reaches the message. The 1, 2 and 3 before it would show up in
             // the text if the wrong one were used.
             return GenDevNetInfoCfgJson(net_param{1, 2, 3, 0});
         },
         "{ \"primative\": \"ServerInfoConfig\", \"ip\": \"0.0.0.0\" }"},
        {"server",
         [] {
             // The address is written from the highest byte down: 0xC0 is 192, 0xA8 is 168, then 0
             // and 1.
             return GenDevNetInfoCfgJson(net_param{0, 0, 0, 0xC0A80001});
         },
         "{ \"primative\": \"ServerInfoConfig\", \"ip\": \"192.168.0.1\" }"},
    };
    for (const Case& c : cases) EXPECT_EQ(quiet(c.build), c.text) << c.name;
}

TEST_F(SrvRequestsTest, ExtIoStateOnlyWhenConfigured)
{
    // With nothing configured the actions array is still present, only empty. The print line
    // repeats the message after the function's name and ends in \r\n.
    EXPECT_EQ(quiet(GenGpioStatJson), "{ \"primative\": \"ExtIoState\", \"actions\": [ ] }");
    EXPECT_EQ(printed_, "GenGpioStatJson:{ \"primative\": \"ExtIoState\", \"actions\": [ ] }\r\n");

    // Once a configuration with a name is saved and the lock state is set to true, a single action
    // appears with id 0 and state 1. The builder takes no arguments, so both calls have to come
    // before it.
    central_ext_io_cfg io{};
    strcpy(io.name, "door");
    save_ext_io_cfg(&io);
    sys_state_set_ext_lock_state(eOS_TRUE);
    EXPECT_EQ(quiet(GenGpioStatJson),
              "{ \"primative\": \"ExtIoState\", \"actions\": [ { \"id\": 0, \"state\": 1 } ] }");
}

TEST_F(SrvRequestsTest, IdentityRequestCarriesAtMost254Bytes)
{
    // The array is filled to its last byte and holds no terminating zero, so the length alone
    // bounds the read. Of the 255 bytes passed, 254 are sent and the last is dropped; the print
    // line has the same cut.
    uint8_t data[255];
    memset(data, 'A', sizeof data);
    std::string text = quiet([&] { return GenDevIcAuthReqJson(1, 255, data); });
    EXPECT_EQ(text, "{ \"primative\": \"IdentityAuthenticateRequest\", \"authType\": 1, \"authInfo\": \"" +
                        std::string(254, 'A') + "\" }");
    EXPECT_NE(printed_.find("get to ic auth authInfo:" + std::string(254, 'A') + "\r\n"), std::string::npos);

    // The ninth byte, X, lies past the given length of 8 and must not appear in authInfo.
    const uint8_t card[] = {'1', '2', '3', '4', '5', '6', '7', '8', 'X'};
    EXPECT_EQ(quiet([&] { return GenDevIcAuthReqJson(3, 8, card); }),
              "{ \"primative\": \"IdentityAuthenticateRequest\", \"authType\": 3, \"authInfo\": \"12345678\" }");
    // A length of 0 gives an empty authInfo; the key is not left out.
    EXPECT_EQ(quiet([&] { return GenDevIcAuthReqJson(1, 0, card); }),
              "{ \"primative\": \"IdentityAuthenticateRequest\", \"authType\": 1, \"authInfo\": \"\" }");
}

TEST_F(SrvRequestsTest, BaseInfoReport)
{
    tMqttDevBaseInfo info{};
    strcpy(info.versionNum, "V8.6.0.1");
    strcpy(info.platform, "smp86xx");
    memset(info.devName, 'N', sizeof info.devName);  // full field, no terminating zero
    // Just two of the function members are set, and the expected text lists the others as 0, so
    // keys are written for zero values too. The second value checks that large numbers stay
    // unsigned.
    info.function.extDevCtrl = 1;
    info.function.webRtcVideo = 4294967295u;
    EXPECT_EQ(text_of(GenDevBaseInfoJson(info)),
              "{ \"primative\": \"BaseInfoReport\", \"id\": \"2800000001\", \"version\": \"V8.6.0.1\", "
              "\"platform\": \"smp86xx\", \"devname\": \"" +
                  std::string(32, 'N') +
                  "\", \"function\": { \"extDevCtrl\": 1, \"audioRcv\": 0, \"videoRcv\": 0, \"audioPush\": 0, "
                  "\"videoPush\": 0, \"liveClass\": 0, \"rfDevCtrl\": 0, \"doubleClass\": 0, \"scene\": 0, "
                  "\"elecClockCtrl\": 0, \"pictureBroadcast\": 0, \"rf32Channel\": 0, \"webRtcAudio\": 0, "
                  "\"webRtcVideo\": 4294967295 } }");
}

TEST_F(SrvRequestsTest, AuxDevReport)
{
    // With no device recorded the message is still built, with an empty array.
    EXPECT_EQ(quiet(GenAuxDevInfoJson), "{ \"primative\": \"AuxDevReport\", \"auxDevs\": [ ] }");
    aux_dev_info_Typedef dev{};
    strcpy(dev.devName, "vx70");
    strcpy(dev.devId, "3300000002");
    strcpy(dev.version, "1.2");
    strcpy(dev.platform, "stm32");
    set_aux_dev_info(&dev);
    EXPECT_EQ(quiet(GenAuxDevInfoJson),
              "{ \"primative\": \"AuxDevReport\", \"auxDevs\": [ { \"devname\": \"vx70\", \"id\": \"3300000002\", "
              "\"version\": \"1.2\", \"platform\": \"stm32\" } ] }");
    // rfind with position 0 can match only at the very start, so this tests that the output begins
    // with the label.
    EXPECT_EQ(printed_.rfind("gen aux devs info json:", 0), 0u);
}

TEST_F(SrvRequestsTest, NotifyReportKeysFollowThePointers)
{
    // Value initialisation leaves both pointers null and the text empty, so the first message
    // carries only the type.
    tDevNotifyReport r{};
    r.type = eNOTIFY_REPORT_TYPE_SYS_POWER_OFF_DELAY;
    EXPECT_EQ(quiet([&] { return GenDevNotifyReportJson(r); }), "{ \"primative\": \"ReportDevNotify\", \"type\": 1 }");

    uint32_t t = 300;
    uint8_t cancel = 1;
    // The struct stores addresses, so t and cancel have to outlive the builds that use r. The
    // values behind them are what is written: 300 as "time", and 1 as the boolean "cancel".
    r.timeValueP = &t;
    r.cancelFlagP = &cancel;
    strcpy(r.text, "class over");
    EXPECT_EQ(quiet([&] { return GenDevNotifyReportJson(r); }),
              "{ \"primative\": \"ReportDevNotify\", \"type\": 1, \"time\": 300, \"cancel\": true, "
              "\"text\": \"class over\" }");
}

TEST_F(SrvRequestsTest, DeviceStartType)
{
    // Offline with panel power-on allowed: the panel, whatever the start type.
    central_ctrl_cfg cfg{};
    // The start type sits in the high nibble, so this is type 2. With the offline panel setting
    // off, as in the table below, type 2 selects insertCard; here the panel wins.
    cfg.system_cfg = 2 << 4;
    EXPECT_EQ(text_of(GenDevStartTypeCfgJson(&cfg)),
              "{ \"primative\": \"DeviceStartType\", \"panel\": true, \"insertCard\": false, \"swipeCard\": true, "
              "\"revScanCode\": true, \"faceIdentify\": false }");

    // The settings are saved as a whole, so the test changes one field in a copy of the current
    // ones and leaves the rest as they were.
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.offlinePanelPowerOnDis = 1;
    save_sys_adv_cfg(&adv);
    struct {
        uint8_t startType;
        const char* flags;
    } cases[] = {
        {0, "\"panel\": true, \"insertCard\": false, \"swipeCard\": true"},
        {1, "\"panel\": false, \"insertCard\": false, \"swipeCard\": true"},
        {2, "\"panel\": false, \"insertCard\": true, \"swipeCard\": false"},
        {3, "\"panel\": true, \"insertCard\": false, \"swipeCard\": true"},
        {15, "\"panel\": true, \"insertCard\": false, \"swipeCard\": true"},
    };
    for (const auto& c : cases) {
        // Type 2 gives 0x2F and type 15 gives 0xFF; the cast is needed because the shift yields an
        // int. Types 3 and 15 are expected to give the same flags as type 0.
        cfg.system_cfg = static_cast<uint8_t>((c.startType << 4) | 0x0F);  // low nibble is not read
        EXPECT_EQ(text_of(GenDevStartTypeCfgJson(&cfg)), std::string("{ \"primative\": \"DeviceStartType\", ") +
                                                             c.flags +
                                                             ", \"revScanCode\": true, \"faceIdentify\": false }")
            << int(c.startType);
    }
}

TEST_F(SrvRequestsTest, PowerReport)
{
    sys_state_set_cnt_pwr_st_idx(9);
    sys_state_set_cnt_pwr_st_period(3600);
    sys_state_set_dev_hr_st_period(0, 10);
    sys_state_set_dev_hr_st_val(0, 100);
    // Ids 0 and 32 are reported under "other" as types 0 and 2, while ids 2 to 31 make up the "rf"
    // list. Index 32 is therefore valid, and the list ends just before it.
    sys_state_set_dev_hr_st_period(32, 12);
    sys_state_set_dev_hr_st_val(32, 4000000000u);
    // Only the power of id 31 is set, so its period stays 0. As the last rf entry it also shows
    // that the list reaches its upper end.
    sys_state_set_dev_hr_st_val(31, 31);
    std::string text = text_of(GenDevPowerReportJson());
    std::string rf;
    // Builds the 30 expected entries for ids 2 to 31. The separator goes before every entry but
    // the first, and only id 31 has a power other than 0.
    for (int id = 2; id < 32; ++id) {
        rf += std::string(id == 2 ? "" : ", ") + "{ \"id\": " + std::to_string(id) +
              ", \"period\": 0, \"power\": " + (id == 31 ? "31" : "0") + " }";
    }
    EXPECT_EQ(text,
              "{ \"primative\": \"DevicePowerReport\", \"idx\": 9, \"period\": 3600, \"other\": [ "
              "{ \"type\": 0, \"period\": 10, \"power\": 100 }, { \"type\": 1, \"period\": 0, \"power\": 0 }, "
              "{ \"type\": 2, \"period\": 12, \"power\": 4000000000 } ], \"rf\": [ " +
                  rf + " ] }");
}

TEST_F(SrvRequestsTest, PicUpgrade)
{
    tMqttLogoPicUpgrade pic{};
    strcpy(pic.logoUpgradeInfo, "http://srv/logo.bin");
    pic.syncVal = 77;
    pic.type = 2;
    // The builder takes no arguments and reads the saved configuration, so the save has to come
    // first.
    save_pic_upgrade_cfg(&pic);
    // json-c escapes each slash as \/ in its output, which is why the expected URL differs from
    // the one saved.
    EXPECT_EQ(quiet(GenPicUpgradeCfgJson),
              "{ \"primative\": \"PicUpgrade\", \"picInfo\": [ { \"type\": 2, \"url\": \"http:\\/\\/srv\\/logo.bin\", "
              "\"syncVal\": 77 } ] }");
    EXPECT_EQ(printed_.rfind("pic upgrade cfg json:", 0), 0u);
}

TEST_F(SrvRequestsTest, TransparentResponseInUpperCaseHex)
{
    tTransparentTransmissionCmd r{};
    r.id = 3;
    r.resIndex = 4000000000u;
    // Four bytes become eight digits, two for each byte. 0x01 must keep its leading zero, and 0xAB
    // checks the upper case.
    r.len = 4;
    const uint8_t bytes[] = {0x01, 0xAB, 0x7E, 0xF0};
    memcpy(r.cmd, bytes, sizeof bytes);
    EXPECT_EQ(text_of(GenTransparentTransmissionResponseJson(&r)),
              "{ \"primative\": \"TTMsg\", \"id\": 3, \"resIndex\": 4000000000, \"msg\": \"01AB7EF0\" }");

    r.len = 255;
    memset(r.cmd, 0xFF, sizeof r.cmd);
    std::string text = text_of(GenTransparentTransmissionResponseJson(&r));
    // The quotes on both sides of the 510 digits, two for each of 255 bytes, pin the length
    // exactly; without them a longer run of F would match as well.
    EXPECT_NE(text.find("\"msg\": \"" + std::string(510, 'F') + "\""), std::string::npos);

    // Longer than a message carries (a whole 256-byte answer): the first 255
    // bytes, with an error line.
    r.len = 256;
    testing::internal::CaptureStdout();
    text = text_of(GenTransparentTransmissionResponseJson(&r));
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error:  ", 0), 0u);
    EXPECT_NE(text.find("\"msg\": \"" + std::string(510, 'F') + "\""), std::string::npos);
    // A length far above the limit is cut to the same 255 bytes. This search has only the closing
    // quote, so it proves that at least 510 digits are there, not the exact number.
    r.len = 100000;
    testing::internal::CaptureStdout();
    EXPECT_NE(text_of(GenTransparentTransmissionResponseJson(&r)).find(std::string(510, 'F') + "\""),
              std::string::npos);
    testing::internal::GetCapturedStdout();
    // A null request gives a null message, so a caller has to check the result before using it.
    EXPECT_EQ(GenTransparentTransmissionResponseJson(nullptr), nullptr);
}

}  // namespace
