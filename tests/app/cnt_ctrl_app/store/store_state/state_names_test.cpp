// RF device names, air-mode names and the text side files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>

#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

// Checks how the store keeps RF device names and mode names, both as raw bytes on disk and through
// its getters. A test either places a file under a temporary board root, calls the loader and asks
// the getters, or fills a record, calls the saver and compares the bytes. The name table lives in
// the store and not in the fixture, so a test loads or resets it before relying on its contents.
// The last tests cover the text and whole-file helpers with their size limit and failure results.
const char* const NAME_FILE = "/opt/smp86xx/rfdevName";
const char* const AIR_FILE = "/opt/smp86xx/rfAirModelCfg";
const char* const AIR_JSON_FILE = "/opt/smp86xx/config/rfAirModelJsonCfg";

class StateNamesTest : public ::testing::Test {
   protected:
    void SetUp() override { board_mkdirs("/opt/smp86xx/config"); }
    TempBoardRoot root_;
};

// Builds the raw bytes of one table record, so that joined results form a name file. nameLen takes
// the full strlen even if the copy was cut, so pass names that fit: "AC" gives length 2 and a
// zero-filled rest.
std::string name_entry(const char* name, uint32_t type)
{
    tRfDevName e;
    memset(&e, 0, sizeof(e));
    memcpy(e.name, name, std::min(strlen(name), sizeof(e.name)));
    e.nameLen = static_cast<uint32_t>(strlen(name));
    e.devType = type;
    // The size is passed because the record holds zero bytes; built from a bare pointer, the
    // string would end at the first one.
    return std::string(reinterpret_cast<const char*>(&e), sizeof(e));
}

TEST_F(StateNamesTest, MissingNameFileGivesEveryTypeNoDevice)
{
    // A failed load still leaves the table reset: ids 0 to 31 read as type 255, the same answer id
    // 40 gets from outside the table.
    EXPECT_EQ(load_rf_dev_name_map(), -1);
    for (uint8_t i = 0; i < 32; ++i) EXPECT_EQ(sys_state_get_rf_dev_type(i), 255u) << int(i);
    EXPECT_EQ(sys_state_get_rf_dev_type(40), 255u);
    EXPECT_FALSE(sys_state_get_rf_dev_name(32));
}

TEST_F(StateNamesTest, ShortNameFileLeavesTheRestReset)
{
    // Two entries: id 0 an air conditioner, id 1 a curtain.
    root_.write(NAME_FILE, name_entry("AC", RF_DEV_TYPE_AIR) + name_entry("Curtain", RF_DEV_TYPE_CURTAIN));
    // Two records are 56 bytes of a full 896, yet the load succeeds; id 2 lies past the end of the
    // data and reads 255.
    EXPECT_EQ(load_rf_dev_name_map(), 0);
    EXPECT_EQ(sys_state_get_rf_dev_type(0), static_cast<uint32_t>(RF_DEV_TYPE_AIR));
    EXPECT_EQ(sys_state_get_rf_dev_type(1), static_cast<uint32_t>(RF_DEV_TYPE_CURTAIN));
    EXPECT_STREQ(sys_state_get_rf_dev_name(1)->name, "Curtain");
    EXPECT_EQ(sys_state_get_rf_dev_name(1)->nameLen, 7u);
    EXPECT_EQ(sys_state_get_rf_dev_type(2), 255u);
}

// Golden: the file is the 32 entries of 28 bytes, name, length, type
// (little-endian); a longer existing file keeps its tail.
TEST_F(StateNamesTest, SaveWritesTheTableAndKeepsTheTailOfALongerFile)
{
    root_.write(NAME_FILE, std::string(896, '\0') + "TAIL");
    sys_state_reset_rf_dev_name_map();
    tRfDevName e;
    memset(&e, 0, sizeof(e));
    memcpy(e.name, "Light", 5);
    e.nameLen = 5;
    e.devType = RF_DEV_TYPE_LED;
    sys_state_set_rf_dev_name(3, &e);
    sys_state_set_rf_dev_name(32, &e);  // ignored
    ASSERT_EQ(save_rf_dev_name_map(), 0);

    std::string bytes = root_.read(NAME_FILE);
    // Has to hold before substr(896), which throws on a shorter string.
    ASSERT_EQ(bytes.size(), 900u);
    EXPECT_EQ(bytes.substr(896), "TAIL");
    std::string expect;
    for (int i = 0; i < 32; ++i) {
        std::string entry(28, '\0');
        // The name takes bytes 0 to 19, the length 20 to 23 and the type 24 to 27, so 255 is
        // stored as FF 00 00 00.
        entry[24] = '\xFF';  // devType 255, little-endian
        if (i == 3) {
            memcpy(&entry[0], "Light", 5);
            entry[20] = 5;
            entry[24] = 1;
        }
        expect += entry;
    }
    EXPECT_EQ(bytes.substr(0, 896), expect);
}

TEST_F(StateNamesTest, AirModeNamesFromTheBinaryFile)
{
    tRfAirModelCfg cfg;
    memset(&cfg, 0, sizeof(cfg));
    cfg.syncVal = 17;
    strcpy(cfg.airModelName1, "Cool");
    strcpy(cfg.airModelName7, "Dry");
    save_rf_air_model_name_cfg(&cfg);
    std::string bytes = root_.read(AIR_FILE);
    // 228 is 4 bytes of syncVal plus seven names of 32; the seventh name starts at 4 + 6 * 32 =
    // 196.
    ASSERT_EQ(bytes.size(), 228u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x11\0\0\0", 4));
    EXPECT_EQ(bytes.substr(196, 4), std::string("Dry\0", 4));

    load_rf_air_model_name_cfg();
    EXPECT_EQ(sys_cfg_get_air_model_name_cfg()->syncVal, 17);
    EXPECT_STREQ(sys_cfg_get_air_model_name_cfg()->airModelName7, "Dry");
    EXPECT_EQ(GetRfCfgBrightnessName()->recvFlag, 0);
}

TEST_F(StateNamesTest, AirModeNamesMissingOrUnreadable)
{
    load_rf_air_model_name_cfg();
    EXPECT_EQ(sys_cfg_get_air_model_name_cfg()->syncVal, -2);

    // A JSON side file wins over the binary file; one that cannot be read
    // leaves every name empty.
    tRfAirModelCfg cfg;
    memset(&cfg, 0, sizeof(cfg));
    strcpy(cfg.airModelName1, "Cool");
    // This binary file is valid and carries syncVal 0, so the -2 below shows that a broken JSON
    // file does not fall back to it.
    save_rf_air_model_name_cfg(&cfg);
    root_.write(AIR_JSON_FILE, "{ not json");
    load_rf_air_model_name_cfg();
    EXPECT_EQ(sys_cfg_get_air_model_name_cfg()->syncVal, -2);
    EXPECT_STREQ(sys_cfg_get_air_model_name_cfg()->airModelName1, "");
}

TEST_F(StateNamesTest, BrightnessAndChannelNamesAreMemoryOnly)
{
    tRfBrightnessCfg b;
    memset(&b, 0, sizeof(b));
    b.recvFlag = 1;
    strcpy(b.brightnessName4, "Max");
    SetRfCfgBrightnessName(&b);
    tRfChannelCfg c;
    memset(&c, 0, sizeof(c));
    strcpy(c.channelName1, "Front");
    SetRfCfgChannelName(&c);
    EXPECT_STREQ(GetRfCfgBrightnessName()->brightnessName4, "Max");
    EXPECT_STREQ(GetRfCfgChannelName()->channelName1, "Front");
    EXPECT_EQ(root_.read(AIR_FILE), "");
}

TEST_F(StateNamesTest, LoadTextFile)
{
    // Starts as true so that the false below proves the call writes the flag even when the file is
    // missing.
    bool cut = true;
    EXPECT_EQ(load_cfg_from_file("/opt/smp86xx/config/none", &cut), "null");
    EXPECT_FALSE(cut);

    std::string big(5000, 'j');
    // Index 4094 is the last byte of a 4095-byte result, so an E at the end fixes where the cut
    // falls.
    big[4094] = 'E';
    root_.write("/opt/smp86xx/config/big", big);
    std::string text = load_cfg_from_file("/opt/smp86xx/config/big", &cut);
    EXPECT_EQ(text.size(), 4095u);
    EXPECT_EQ(text.back(), 'E');
    EXPECT_TRUE(cut);

    root_.write("/opt/smp86xx/config/exact", std::string(4095, 'k'));
    EXPECT_EQ(load_cfg_from_file("/opt/smp86xx/config/exact", &cut).size(), 4095u);
    EXPECT_FALSE(cut);

    // Each call returns its own text.
    root_.write("/opt/smp86xx/config/a", "{\"a\":1}");
    std::string a = load_cfg_from_file("/opt/smp86xx/config/a");
    std::string n = load_cfg_from_file("/opt/smp86xx/config/none");
    EXPECT_EQ(a, "{\"a\":1}");
    EXPECT_EQ(n, "null");
}

TEST_F(StateNamesTest, SaveTextFileReplacesTheWholeFile)
{
    root_.write("/opt/smp86xx/config/side", "a much longer old text");
    save_cfg_to_file("/opt/smp86xx/config/side", "null");
    EXPECT_EQ(root_.read("/opt/smp86xx/config/side"), "null");
    // A null path or a null text is ignored; the file keeps its earlier content.
    save_cfg_to_file(nullptr, "x");
    save_cfg_to_file("/opt/smp86xx/config/side", nullptr);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/side"), "null");

    // A folder that cannot exist (its parent is a file): the write fails and says so.
    root_.write("/opt/plainfile", "x");
    // Capture starts just before the failing call and ends when the text is fetched; the message
    // is expected on stdout, not stderr.
    testing::internal::CaptureStdout();
    save_cfg_to_file("/opt/plainfile/side", "x");
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Error:  Error, cannot open /opt/plainfile/side for writing."),
        std::string::npos);
}

TEST_F(StateNamesTest, WriteFileWholeKeepsTheModeOfAnExistingFile)
{
    root_.write("/opt/smp86xx/config/secretish", "old old old", 0600);
    EXPECT_EQ(cnt_write_file("/opt/smp86xx/config/secretish", "new", 3), 0);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/secretish"), "new");
    struct stat st;
    // stat is called directly here, so the board path must first be turned into the real path
    // under the temporary root.
    ASSERT_EQ(stat(root_.at("/opt/smp86xx/config/secretish").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    root_.write("/opt/plainfile", "x");
    EXPECT_EQ(cnt_write_file("/opt/plainfile/x", "new", 3), -1);
}

}  // namespace
