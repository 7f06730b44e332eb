// The JSON side files of the web pages and the web password.
#include <crypt.h>
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/lan/dev_discovery.h"
#include "app/cnt_ctrl_app/lan/json_side_files.h"
#include "app/cnt_ctrl_app/lan/web_passwd.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/rf_mode_name_file.h"
#include "lib/records/records.h"
#include "tests/support/temp_board_root.h"

namespace {

class SideFilesTest : public ::testing::Test {
   protected:
    TempBoardRoot root_;
};

// Builds the text of idle channels, both ends included. A comma follows each entry, the last one
// too, so the caller can put the closing braces right after it.
std::string zero_channels(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i) s += "\"" + std::to_string(i) + "\":\"0000000000000000\",";
    return s;
}

TEST_F(SideFilesTest, RfLinkFilesHoldEveryChannelWithTrailingCommas)
{
    cnt_rf_link_cfg c{};
    // Bit n of a map stands for channel n, so bit 2 sets channel 2. In the expected
    // "0110050000000000" the two maps are digits 2 and 3 and the open delay of 5 is digits 5 and
    // 6.
    c.rf32ChannelDevOpenLink = 1u << 2;
    c.rf32ChannelDevOpenAct = 1u << 2;
    c.rf32ChannelOpenLinkDelay[2] = 5;
    ParseRfLinkCfgToJson(&c);
    // The terminating zero is part of the file. It is added as a separate string because a zero
    // inside a literal would end the conversion to std::string.
    const std::string want =
        "{\"ifconfig\":{\"2\":\"0110050000000000\"," + zero_channels(3, 31) + "}}" + std::string(1, '\0');
    EXPECT_EQ(root_.read(REC_PATH_RF32_LINK_JSON), want);
    // The sum: 13 for the opening, 8 entries of 23 with a one-digit channel, 22 of 24 with two
    // digits, 2 braces and the zero, so 13 + 184 + 528 + 3 = 728.
    EXPECT_EQ(want.size(), 728u);
    const std::string old = root_.read(REC_PATH_RF_LINK_JSON);
    // The older file gets the same entries but stops at channel 15, which makes 344 bytes.
    EXPECT_EQ(old, "{\"ifconfig\":{\"2\":\"0110050000000000\"," + zero_channels(3, 15) + "}}" + std::string(1, '\0'));
    EXPECT_EQ(old.size(), 344u);

    // Each map at its digit, the close delay in digits 7-8.
    cnt_rf_link_cfg d{};
    // Channel 31 is the top bit, so the shift has to be done on an unsigned 1. The delay 0xAB is
    // expected as lower-case hex "ab".
    d.vx62Rf32ChannelDisF = 1u << 31;
    d.rf32ChannelDevCloseLink = 1u << 31;
    d.rf32ChannelCloseLinkDelay[31] = 0xAB;
    d.rf32ChannelDevCloseAct = 1u << 31;
    d.rf32ChannelDevIoHighAct = 1u << 31;
    d.rf32ChannelDevIoLowLink = 1u << 31;
    ParseRfLinkCfgToJson(&d);
    EXPECT_NE(root_.read(REC_PATH_RF32_LINK_JSON).find("\"31\":\"100100ab10011000\",}}"), std::string::npos);
}

TEST_F(SideFilesTest, SensorFileListsTheSensorsAndTheFlag)
{
    envpara_table_cfg_Typedef none{};
    ParseSrvSensorsCfgToJson(&none);
    // With no sensors the list is empty but the flag is still written. The comma after the closing
    // brace and the zero byte belong to the expected file.
    EXPECT_EQ(root_.read(REC_PATH_ENV_PARA_JSON), std::string("{\"envpara_cfg\":[],\"enableEnvapara\":\"0\"},") + '\0');

    envpara_table_cfg_Typedef two{};
    two.enableEnvpara = 1;
    two.envparaSensorNum = 2;
    two.envparaCfg[0] = {1, 2, 3, 4};
    two.envparaCfg[1] = {5, 6, 7, 8};
    // The count is 2, so this third entry must not show up in the file.
    two.envparaCfg[2] = {9, 9, 9, 9};
    ParseSrvSensorsCfgToJson(&two);
    // The key in the file is spelled enableEnvapara, unlike the field enableEnvpara. The
    // comparison is byte for byte, so renaming the key fails here.
    EXPECT_EQ(root_.read(REC_PATH_ENV_PARA_JSON),
              std::string("{\"envpara_cfg\":[{\"manufacturer\":\"1\",\"sensorType\":\"2\",\"addrCode\":\"3\","
                          "\"baudRate\":\"4\",},{\"manufacturer\":\"5\",\"sensorType\":\"6\",\"addrCode\":\"7\","
                          "\"baudRate\":\"8\",},],\"enableEnvapara\":\"1\"},") +
                  '\0');
}

TEST_F(SideFilesTest, MicFileWritesTenthsAndTheStoredFfpFlag)
{
    cnt_5g_mic_cfg stored{};
    stored.ffpEnable = 1;
    save_sys_5g_mic_cfg(&stored);
    cnt_5g_mic_cfg c{};
    c.ffpEnable = 0;  // the store's value is written, not this one
    // Gain and q are held in tenths: -35 becomes "-3.5" and 7 becomes "0.7". In the next band 60
    // becomes "6" and 10 becomes "1", without a ".0".
    c.bandCfg[0] = {1, 2, 1000, -35, 7};
    c.bandCfg[1] = {0, 0, 250, 60, 10};
    ParseSrv5gMicCfgToJson(&c);
    const std::string text = root_.read(REC_PATH_MIC_PARA_JSON);
    EXPECT_EQ(text.rfind("{\"ffp_enable\":1,\"dsp_eq_cfg\":[{\"id\":\"0\",\"enable\":\"1\",\"type\":\"2\","
                         "\"frequency\":\"1000\",\"gain\":\"-3.5\",\"q\":\"0.7\",},{\"id\":\"1\",\"enable\":\"0\","
                         "\"type\":\"0\",\"frequency\":\"250\",\"gain\":\"6\",\"q\":\"1\",},{\"id\":\"2\"",
                         0),
              0u)
        << text;
    // The last band is followed directly by the closing bracket: the commas inside a band trail,
    // the one between bands does not.
    EXPECT_EQ(text.substr(text.size() - 4), std::string("}]}") + '\0');
}

TEST_F(SideFilesTest, ModeNamesAreEscapedAndBoundedByTheirFields)
{
    tRfDevCfg cfg{};
    // Holds a double quote and a backslash, the two characters that would break a JSON string if
    // written as they are.
    const char quoted[] = "Co\"ol\\1";
    memcpy(cfg.modeCfg.airModelName1, quoted, sizeof quoted);
    memset(cfg.modeCfg.airModelName2, 'x', sizeof cfg.modeCfg.airModelName2);  // no terminating zero
    cfg.modeCfg.airModelName5[0] = 'Z';
    // The flag decides whether a section is written. channelCfg has 1 and appears as "channels";
    // brightnessCfg has 0 and is left out although its name is filled.
    cfg.channelCfg.recvFlag = 1;
    strcpy(cfg.channelCfg.channelName1, "HDMI");
    cfg.brightnessCfg.recvFlag = 0;
    strcpy(cfg.brightnessCfg.brightnessName1, "Low");
    ParseSrvRfModeNameCfgToJson(&cfg);
    const std::string text = root_.read("/opt/smp86xx/config/rfAirModelJsonCfg");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\0');
    // c_str() ends at the file's trailing zero, so the parser sees just the JSON text.
    json_object* o = json_tokener_parse(text.c_str());
    ASSERT_NE(o, nullptr) << text;
    json_object* v = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(o, "items", &v));
    // The four items are names 1 to 4, including those left empty.
    ASSERT_EQ(json_object_array_length(v), 4u);
    json_object* name = nullptr;
    json_object_object_get_ex(json_object_array_get_idx(v, 0), "name", &name);
    // The parser undoes the escaping, so equality with the raw name shows that the quote and
    // backslash were escaped correctly.
    EXPECT_STREQ(json_object_get_string(name), quoted);
    json_object_object_get_ex(json_object_array_get_idx(v, 1), "name", &name);
    // The field is full and has no terminating zero; exactly 32 characters means that the writer
    // stopped at the field's end and did not run into the next name.
    EXPECT_EQ(std::string(json_object_get_string(name)), std::string(32, 'x'));
    EXPECT_TRUE(json_object_object_get_ex(o, "channels", nullptr));
    EXPECT_FALSE(json_object_object_get_ex(o, "brightness", nullptr));
    EXPECT_EQ(text.find('Z'), std::string::npos) << "names 5 to 7 are not written";
    // Releases the whole tree. v and name are borrowed from it, so they must not be used or
    // released after this.
    json_object_put(o);
}

const char* const kPasswd = "/opt/smp86xx/usr/etc/boa/www.passwd";

// Copies at most the size of the field. A shorter password is followed by zeros from the
// initialiser; one that fills the field has no terminating zero.
tSvcResetPasswdMsg password_msg(const std::string& p)
{
    tSvcResetPasswdMsg m{};
    memcpy(m.password, p.data(), std::min(p.size(), sizeof m.password));
    return m;
}

// Asks the login check about user admin. pass must fit the 16-byte buffer, since the copy takes
// its full length.
bool ip_setting_accepts(const char* pass)
{
    uint8_t user[16] = "admin";
    uint8_t pw[16] = {0};
    memcpy(pw, pass, strlen(pass));
    return LanCheckWebLogin(user, pw);
}

TEST_F(SideFilesTest, PasswordIsHashedWithARandomSaltAndTheDefaultRestored)
{
    // /etc/boa is the same folder as the real file.
    root_.write("/opt/smp86xx/usr/etc/boa/default.passwd", "admin:xyJ0vA2iJQ1Rk\n");
    ASSERT_EQ(system(("mkdir -p " + root_.at("/etc") + " && ln -s " + root_.at("/opt/smp86xx/usr/etc/boa") + " " +
                      root_.at("/etc/boa"))
                         .c_str()),
              0);
    const tSvcResetPasswdMsg secret = password_msg("secret");
    testing::internal::CaptureStdout();
    procResetWebPasswdCmd(&secret);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is never printed";
    const std::string line = root_.read(kPasswd);
    // "admin:" is 6 characters, a traditional crypt hash is 13 and the newline is 1.
    ASSERT_EQ(line.size(), 6u + 13 + 1) << line;
    EXPECT_EQ(line.substr(0, 6), "admin:");
    EXPECT_EQ(line.back(), '\n');
    const std::string hash = line.substr(6, 13);
    crypt_data cd{};
    // A traditional crypt hash starts with its two salt characters, so the stored hash can serve
    // as the salt argument. The right password then gives the same 13 characters again.
    EXPECT_EQ(std::string(crypt_r("secret", hash.c_str(), &cd)), hash);
    EXPECT_TRUE(ip_setting_accepts("secret"));
    EXPECT_FALSE(ip_setting_accepts("s3cret"));

    // Salts differ between calls (two equal draws in a row are rare; try a few).
    bool differs = false;
    for (int i = 0; i < 8 && !differs; ++i) {
        procResetWebPasswdCmd(&secret);
        differs = root_.read(kPasswd) != line;
    }
    EXPECT_TRUE(differs);

    const tSvcResetPasswdMsg empty = password_msg("");
    // An empty password puts the contents of default.passwd back; the null message after it leaves
    // the file as it is.
    procResetWebPasswdCmd(&empty);
    EXPECT_EQ(root_.read(kPasswd), "admin:xyJ0vA2iJQ1Rk\n");
    procResetWebPasswdCmd(nullptr);
    EXPECT_EQ(root_.read(kPasswd), "admin:xyJ0vA2iJQ1Rk\n");
}

}  // namespace
