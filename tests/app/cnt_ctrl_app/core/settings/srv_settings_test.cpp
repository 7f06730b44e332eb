// The server's smaller settings: trouble clear, common configuration,
// external-audio record and web-login token, on a fresh manager with the
// panel on a pseudo-terminal.
#include <memory>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/srv_settings.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/md5sum/tarvo_md5sum.h"
#include "platform/sys/sys.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/panel_port.h"

namespace {

// The tests pass raw server payloads to the settings handlers and judge the result in three
// places: the record files below root_, the store's copy in memory and the frames written to the
// panel. The fixture writes the secrets before the manager starts and opens the panel's port after
// it. panel_commands() empties what it returns, so a test that first saves a record directly calls
// it again before the step it checks. Handlers that refuse their input say so on standard output,
// which the tests capture and compare.
const char kSalt[] = "TESTSALT12345";
const char kKey[] = "0123456789abcdefghijkl";

class SrvSettingsTest : public MgmrTest {
   protected:
    void SetUp() override
    {
        // The signing salt is read once per process: it is there from the start.
        root_.write("/opt/smp86xx/config/secrets", std::string("md5_salt=") + kSalt + "\nweb_login_key=" + kKey + "\n",
                    0600);
        // Takes over the file just written. One test below reloads a file without the login key,
        // so a later test in the same process gets the key back here.
        secret_reload();
        MgmrTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(panel_.open(root_));
        // Drops what was written while the port came up, so a test's first reading holds only its
        // own frames.
        panel_commands();
    }
    void TearDown() override
    {
        PanelLinkReset();
        // clock_ is a member and dies with the fixture; the global clock pointer has to let go of
        // it first.
        sys_clock_set(nullptr);
        MgmrTest::TearDown();
    }

    // Panel commands (payload byte 1) written since the last call.
    std::vector<int> panel_commands()
    {
        std::vector<int> out;
        for (const std::vector<uint8_t>& f : panel_.payloads()) {
            // A payload of one byte or none has no command byte and is left out, so a frame count
            // and this list may differ in length.
            if (f.size() > 1) out.push_back(f[1]);
        }
        return out;
    }

    static void common_cfg(const std::string& text)
    {
        // Exactly the text's bytes: no terminating zero.
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        proc_srv_set_common_cfg(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    cnt_rec_dev_cfg recorder() const
    {
        // Zeroed first and copied up to the smaller size: a missing or short file leaves the rest
        // zero, and a longer one cannot write past the struct.
        cnt_rec_dev_cfg r{};
        const std::string f = root_.read(REC_PATH_THIRD_REC);
        memcpy(&r, f.data(), std::min(f.size(), sizeof r));
        return r;
    }
    // Returned by value, so a snapshot taken before a step keeps its contents when that step saves
    // new names.
    static tRfAirModelCfg air_names() { return *sys_cfg_get_air_model_name_cfg(); }

    PanelPort panel_;
    ManualClock clock_;
};

// Payload byte 1 of the one frame expected after a recorder or external-audio record has been
// stored.
constexpr int kPanelAdvCfg = 0x38;

TEST_F(SrvSettingsTest, TroubleClearTurnsOffItsLedsAndSavesOnlyAChange)
{
    // Bits 0, 1 and 3 are set and the request names bits 0 and 3. Two LEDs go off, and 0b1011
    // without 0b1001 leaves 0b0010, the 2 checked below.
    sys_state_set_cnt_trb_st(0b1011);
    proc_srv_cnt_trb_shot_set(0b1001);
    EXPECT_EQ(mgmr_calls_joined(), "CntCtrlSetLed(" + std::to_string(LED_CNT_TRB_CNT) + ",0),CntCtrlSetLed(" +
                                       std::to_string(LED_CNT_TRB_PRJ) + ",0)");
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 2u);
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first byte. The file holds the 32-bit value with its low byte first.
    EXPECT_EQ(root_.read(REC_PATH_TROUBLE_ST), std::string("\x02\0\0\0", 4));

    // The same clear again changes nothing and writes nothing.
    ASSERT_EQ(unlink(root_.at(REC_PATH_TROUBLE_ST).c_str()), 0);
    proc_srv_cnt_trb_shot_set(0b1001);
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 2u);
    // The file was deleted before the repeated clear, so its absence shows that the handler did
    // not write again, even with an equal value.
    EXPECT_NE(access(root_.at(REC_PATH_TROUBLE_ST).c_str(), F_OK), 0);

    // Bits 4 and 5 have no LED but are cleared.
    sys_state_set_cnt_trb_st(0b110010);
    // Drops the calls logged so far, so that the empty list below speaks for this clear alone.
    mgmr_calls().clear();
    proc_srv_cnt_trb_shot_set(0b110000);
    EXPECT_EQ(mgmr_calls_joined(), "");
    // 0b110010 without 0b110000 is again 2: bit 1 was not in the request and stays.
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 2u);
}

TEST_F(SrvSettingsTest, RecorderConfigWithoutConfigStoresAnEmptyRecordWithItsSyncValue)
{
    // The old record has a type and a set enable flag, so a handler that merely updated the sync
    // value would leave them behind and fail the comparison.
    cnt_rec_dev_cfg before{};
    snprintf(before.rec_type, sizeof before.rec_type, "old");
    before.recEnFlag = 1;
    save_sys_third_rec_cfg(&before);
    // Saving the old record is preparation; any frame it caused must not count as the answer to
    // the configuration.
    panel_commands();

    common_cfg(R"({"configType":"RecorderCfg","syncval":7})");
    // Starts from zeros, so a member not set here is expected to be zero in the file, which is
    // compared with the whole struct byte for byte.
    cnt_rec_dev_cfg want{};
    want.syncVal = 7;
    want.baud_rate = 5;  // the store's correction of an unusable baud code
    EXPECT_EQ(root_.read(REC_PATH_THIRD_REC), std::string(reinterpret_cast<const char*>(&want), sizeof want));
    EXPECT_EQ(panel_commands(), std::vector<int>{kPanelAdvCfg});
}

TEST_F(SrvSettingsTest, IncompleteOrForeignCommonConfigsChangeNothing)
{
    cnt_rec_dev_cfg rec{};
    snprintf(rec.rec_type, sizeof rec.rec_type, "kept");
    rec.pwrLinkage = 1;
    rec.syncVal = 3;
    save_sys_third_rec_cfg(&rec);
    tRfAirModelCfg air{};
    air.syncVal = 4;
    snprintf(air.airModelName1, sizeof air.airModelName1, "cool");
    save_rf_air_model_name_cfg(&air);
    // Both records are seeded with values that differ from an empty one. The recorder is watched
    // through its file and the air names through the store's copy.
    const std::string recFile = root_.read(REC_PATH_THIRD_REC);
    const tRfAirModelCfg airBefore = air_names();
    panel_commands();

    // The recorder's object lacks only pwrlinkage and the full Airmodel object only air_model4.
    // The others have no configuration, an unknown type, no type, no sync value, a broken end, or
    // an array in place of an object.
    const char* const texts[] = {
        // The recorder's members are all needed.
        R"({"configType":"RecorderCfg","syncval":8,"config":{"rec_type":"x","cmd_open":"01","cmd_close":"02",)"
        R"("cmd_start":"03","cmd_stop":"04","cmd_pause":"05","cmd_resume":"06","recenflag":1,"check_bit":0,)"
        R"("stop_bit":1,"data_bit":8,"baud_rate":5}})",
        // No "config": only the recorder's record is emptied.
        R"({"configType":"Airmodel","syncval":9})",
        R"({"configType":"Airmodel","syncval":9,"config":{"air_model1":"a","air_model2":"b","air_model3":"c"}})",
        R"({"configType":"Other","syncval":9,"config":{}})",
        R"({"syncval":9,"config":{}})",
        R"({"configType":"RecorderCfg"})",
        R"({"configType":"RecorderCfg","syncval":)",
        "[1,2]",
    };
    // Both records are checked after every text, and the text is added to the message, so a
    // failure points at the input that caused the change.
    for (const char* t : texts) {
        testing::internal::CaptureStdout();
        common_cfg(t);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(root_.read(REC_PATH_THIRD_REC), recFile) << t;
        const tRfAirModelCfg a = air_names();
        // The comparison takes in the sync value: it must still be 4, although the Airmodel texts
        // carry 9.
        EXPECT_EQ(memcmp(&a, &airBefore, sizeof a), 0) << t;
    }
    // Nothing was read from the panel since before the loop, so this one check covers all eight
    // texts.
    EXPECT_TRUE(panel_commands().empty());

    // One capture around three calls also fixes the number of messages: one line for each text, in
    // the order no type, no sync value, no parsable object.
    testing::internal::CaptureStdout();
    common_cfg(R"({"syncval":9})");
    common_cfg(R"({"configType":"Airmodel"})");
    common_cfg("{");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error:  No config type in function:proc_srv_set_common_cfg\n"
              "Error:  No sync vale in function:proc_srv_set_common_cfg\n"
              "Error:  can't get parsed json object in function:proc_srv_set_common_cfg\n");
}

TEST_F(SrvSettingsTest, RecorderConfigIsConvertedNarrowedAndCutOnCharacters)
{
    // Sixteen two-byte characters in GB2312: cut to fifteen (30 bytes).
    std::string type;
    for (int i = 0; i < 16; ++i) type += "\xE4\xB8\xAD";  // U+4E2D
    // Two numbers are too big for their fields and lose their upper bits: 4294967297 is 2^32 + 1
    // and becomes 1, and 257 is 256 + 1 and also becomes 1.
    common_cfg(
        R"({"configType":"RecorderCfg","syncval":4294967297,"config":{"rec_type":")" + type +
        R"(","cmd_open":"0A0B","cmd_close":"","cmd_start":"FF","cmd_stop":"1","cmd_pause":"00","cmd_resume":"12",)"
        R"("recenflag":257,"check_bit":2,"stop_bit":1,"data_bit":8,"baud_rate":5,"pwrlinkage":1}})");
    const cnt_rec_dev_cfg got = recorder();
    // The store's copy forgets the sync value; the file keeps it.
    EXPECT_EQ(root_.read(REC_PATH_THIRD_REC).substr(offsetof(cnt_rec_dev_cfg, syncVal)), std::string("\x01\0\0\0", 4));
    // The three UTF-8 bytes of the character become the two bytes D6 D0. Sixteen of them would
    // take 32 bytes, up to index 31, and leave no room there for a terminating zero; cutting at 31
    // bytes would split a character. Fifteen take 30 bytes, so 30 and 31 stay zero.
    std::string want;
    for (int i = 0; i < 15; ++i) want += "\xD6\xD0";
    EXPECT_EQ(std::string(got.rec_type, strnlen(got.rec_type, sizeof got.rec_type)), want);
    EXPECT_EQ(got.rec_type[30], 0);
    EXPECT_EQ(got.rec_type[31], 0);
    // A command is stored as a length byte followed by the decoded hex digits: "0A0B" becomes 02
    // 0A 0B, "FF" becomes 01 FF, and an empty text just the length 0.
    EXPECT_EQ(std::vector<uint8_t>(got.cmd_open, got.cmd_open + 3), (std::vector<uint8_t>{2, 0x0A, 0x0B}));
    EXPECT_EQ(got.cmd_close[0], 0);
    EXPECT_EQ(std::vector<uint8_t>(got.cmd_start, got.cmd_start + 2), (std::vector<uint8_t>{1, 0xFF}));
    EXPECT_EQ(got.recEnFlag, 1);
    EXPECT_EQ(got.check_bit, 2);
    EXPECT_EQ(got.stop_bit, 1);
    EXPECT_EQ(got.data_bit, 8);
    EXPECT_EQ(got.pwrLinkage, 1);
    EXPECT_EQ(panel_commands(), std::vector<int>{kPanelAdvCfg});
}

TEST_F(SrvSettingsTest, AirModeNamesAreSavedWithTheLastThreeEmpty)
{
    // Names 5 and 7 are filled although the message below does not mention them: the save has to
    // empty them, not leave the old ones.
    tRfAirModelCfg old{};
    snprintf(old.airModelName5, sizeof old.airModelName5, "five");
    snprintf(old.airModelName7, sizeof old.airModelName7, "seven");
    save_rf_air_model_name_cfg(&old);

    // Eleven three-byte characters: cut to ten (30 bytes).
    std::string longName;
    for (int i = 0; i < 11; ++i) longName += "\xE5\x86\xB7";  // U+51B7
    common_cfg(R"({"configType":"Airmodel","syncval":12,"config":{"air_model1":"auto","air_model2":")" + longName +
               R"(","air_model3":"","air_model4":"dry"}})");
    const tRfAirModelCfg got = air_names();
    // Unlike the recorder's record, this one still has its sync value when read back from the
    // store.
    EXPECT_EQ(got.syncVal, 12);
    EXPECT_STREQ(got.airModelName1, "auto");
    // 11 x 3 = 33 bytes are sent; 30 is the end of the tenth character, so no partial character is
    // left at the end.
    EXPECT_EQ(std::string(got.airModelName2), longName.substr(0, 30));
    EXPECT_STREQ(got.airModelName3, "");
    EXPECT_STREQ(got.airModelName4, "dry");
    EXPECT_STREQ(got.airModelName5, "");
    EXPECT_STREQ(got.airModelName6, "");
    EXPECT_STREQ(got.airModelName7, "");
}

TEST_F(SrvSettingsTest, ExternalAudioRecordOfOtherSizesIsRefused)
{
    // One byte too few, one too many, and nothing at all.
    for (uint32_t len : {389u, 391u, 0u}) {
        // The extra byte keeps the vector from being empty at length 0, where data() may be a null
        // pointer; the refusal is then due to the length alone.
        const std::vector<uint8_t> bytes(len + 1, 1);
        testing::internal::CaptureStdout();
        proc_third_aud_dev_cfg(len, bytes.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  Tht system third audio dev config is invalid!!!\n");
    }
    EXPECT_NE(access(root_.at(REC_PATH_THIRD_AUD).c_str(), F_OK), 0);
    EXPECT_TRUE(panel_commands().empty());
}

TEST_F(SrvSettingsTest, ExternalAudioRecordIsStoredAndADisabledChannelsStateReset)
{
    // Both channels start enabled with state 1, so the new record really turns one of them off.
    third_aud_dev_cfg both{};
    both.main.enable = 1;
    both.mic.enable = 1;
    save_third_aud_dev_cfg(&both);
    sys_set_third_audio_state(eTHIRD_AUD_DEV_MAIN, 1);
    sys_set_third_audio_state(eTHIRD_AUD_DEV_MIC, 1);
    panel_commands();

    std::vector<uint8_t> rec(sizeof(third_aud_dev_cfg));
    // Neighbouring bytes differ and the product wraps at 256 (i = 40 gives 280, stored as 24). A
    // shifted or partly copied record would therefore not match the file.
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(i * 7);
    // The writes go to the first byte of each channel's block and count on the enable flag being
    // there.
    rec[offsetof(third_aud_dev_cfg, main)] = 1;
    rec[offsetof(third_aud_dev_cfg, mic)] = 0;
    proc_third_aud_dev_cfg(static_cast<uint32_t>(rec.size()), rec.data());
    EXPECT_EQ(root_.read(REC_PATH_THIRD_AUD), std::string(rec.begin(), rec.end()));
    // The main channel stays enabled and keeps its state; saving the record must not reset both.
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN), 1);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MIC), 0);
    EXPECT_EQ(panel_commands(), std::vector<int>{kPanelAdvCfg});
}

TEST_F(SrvSettingsTest, WebLoginTokenIsTheSaltedDigestOfTimeAndKey)
{
    // MD5("TESTSALT12345" "1700000000" "0123456789abcdefghijkl").
    char token[50] = {};
    // Calculating the token here ties the fixed digest to the key and salt in use. Otherwise the
    // search for it in the printed text could pass just because the constant was out of date.
    ASSERT_EQ(getTarvoStrMd5Sum(kKey, "1700000000", token, sizeof token), 0);
    EXPECT_STREQ(token, "28b81e9cd7af6af6c9e43f5eb36ed75d");

    clock_.set_wall(1700000000);
    // The time goes into both the digest and the message, so it has to stand still for the
    // expected values to hold.
    sys_clock_set(&clock_);
    testing::internal::CaptureStdout();
    CntProcWebLoginReq();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Proc web login req cmd"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"ts\": 1700000000"), std::string::npos) << printed;
    // The token itself is never printed.
    EXPECT_EQ(printed.find("28b81e9cd7af6af6c9e43f5eb36ed75d"), std::string::npos) << printed;
}

TEST_F(SrvSettingsTest, WebLoginWithoutItsKeyPublishesNothing)
{
    // The salt stays in the file, so the login key is the only thing missing; the reload is needed
    // because SetUp() has already loaded a complete file.
    root_.write("/opt/smp86xx/config/secrets", std::string("md5_salt=") + kSalt + "\n", 0600);
    secret_reload();
    testing::internal::CaptureStdout();
    CntProcWebLoginReq();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error:  web_login_key is missing"), std::string::npos) << printed;
    // The request must stop before a result is published, and the key loaded earlier must not show
    // up in the output either.
    EXPECT_EQ(printed.find("ApplyTokenResult"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(kKey), std::string::npos) << printed;
}

}  // namespace
