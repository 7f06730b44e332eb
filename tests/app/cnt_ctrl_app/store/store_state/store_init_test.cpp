// Store start-up: device id, MAC reader, watchdog flag, telnet and IGMP
// actions, base information, runtime defaults and the files an empty board
// root ends up with.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/lan/cnt_lan.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/support/temp_board_root.h"

namespace {

// Root-relative like every path here: TempBoardRoot puts the board root in front, so the host's
// own /sys is not touched. The leading slash also makes it a valid key into the map that
// list_files fills.
const char* const MAC_FILE = "/sys/class/net/eth0/address";
const char* const DEV_ID_FILE = "/opt/smp86xx/devid";

// Every test gets a new fixture object and with it a new root_, so files do not carry over. The
// interface name, board version and auxiliary device list are process-wide; a test that changes
// one of them relies on SetUp, TearDown or its own last lines to put it back.
class StoreInitTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Set before the address file matters, because the MAC reader builds its path from this
        // name and MAC_FILE is the eth0 path.
        SetDevNetIfName("eth0");
        root_.write(MAC_FILE, "02:00:00:00:01:00\n");
    }
    // BaseInformationByBoardAndId leaves version 1 in force. Without this reset the device name
    // and function flags seen by a later test would depend on the test order.
    void TearDown() override { CntSetBoardVersion(0); }

    // Runs the whole start-up and returns what it printed.
    std::string init_captured()
    {
        // Only one stdout capture can be open at a time in gtest, so a test must not call this
        // helper while it has a capture of its own running.
        testing::internal::CaptureStdout();
        central_ctrl_init_sys_state();
        return testing::internal::GetCapturedStdout();
    }

    // Declared as a member so that the root exists before SetUp writes into it and lasts until the
    // test has finished.
    TempBoardRoot root_;
};

// All regular files under dir (relative paths) with their sizes.
void list_files(const std::string& base, const std::string& rel, std::map<std::string, size_t>* out)
{
    // A directory that cannot be opened adds no entries and raises no failure. A missing directory
    // therefore shows up only as missing keys when the caller compares the map.
    DIR* d = opendir((base + rel).c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = rel + "/" + name;
        struct stat st;
        // lstat looks at the link itself, so a symbolic link to a directory is recorded as an
        // entry and not entered. The walk cannot loop or leave the board root.
        if (lstat((base + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The recursion passes the grown relative path. Starting from an empty rel, the keys
            // come out as "/opt/smp86xx/devcfg", the same form the tests use when they write
            // files.
            list_files(base, path, out);
        } else {
            (*out)[path] = static_cast<size_t>(st.st_size);
        }
    }
    closedir(d);
}

TEST_F(StoreInitTest, DeviceIdDerivedFromTheMacAddressIsPrinted)
{
    // With no id file the id is "28" followed by the last three MAC bytes as eight decimal digits.
    // For 02:00:00:00:01:00 these are 00 01 00, or 0x000100 = 256, which gives 2800000256.
    std::string out = init_captured();
    EXPECT_NE(out.find("dev id:2800000256\n"), std::string::npos) << out;
    EXPECT_NE(out.find("init devid:2800000256\n"), std::string::npos);
    EXPECT_STREQ(central_ctrl_get_dev_id(), "2800000256");
    // The derived id is never written to the id file.
    struct stat st;
    // stat has to fail here. If start-up stored the derived id, a later start would read it back
    // from the file and no longer follow a changed MAC address.
    EXPECT_NE(stat(root_.at(DEV_ID_FILE).c_str(), &st), 0);
}

TEST_F(StoreInitTest, DeviceIdFromTheIdFile)
{
    struct Case {
        const char* name;
        // A std::string and not a C string, because one case starts with a zero byte and a C
        // string would end there.
        std::string file;
        const char* id;
        const char* printed;  // an extra line that must appear, or null
    };
    // Ten characters is the most that is taken from the file: "48123456789999" gives "4812345678".
    // A shorter text such as "2812" is accepted as it is. An empty file, or a first byte of 0xFF
    // or zero, counts as no id, and the id then comes from the fixture's MAC address.
    const Case cases[] = {
        {"ten characters", "4012345678", "4012345678", nullptr},
        {"longer file", "48123456789999\n", "4812345678", nullptr},
        {"short file used as read", "2812", "2812", nullptr},
        {"empty file", "", "2800000256",
         "device id from file:/opt/smp86xx/devid is invalid 111111111\nget local Mac ADDR\n"
         "devid in initDevId:2800000256\n"},
        {"erased", std::string(10, '\xFF'), "2800000256", "is invalid 111111111\n"},
        {"zero first byte",
         std::string("\0"
                     "123456789",
                     10),
         "2800000256", "is invalid 111111111\n"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the file and the id of the one before. "2812" follows a
        // ten-character id on purpose of no leftover: the exact comparison below would show an old
        // tail such as "2812345678".
        root_.write(DEV_ID_FILE, c.file);
        testing::internal::CaptureStdout();
        // The loader is called directly, without the rest of start-up, so the captured text holds
        // just the lines about the id.
        load_device_id();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(central_ctrl_get_dev_id(), c.id) << c.name;
        EXPECT_NE(out.find(std::string("dev id:") + c.id + "\n"), std::string::npos) << c.name << ": " << out;
        if (c.printed != nullptr) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << c.name << ": " << out;
        }
    }
}

// The expected flags follow the first two digits of the id: 28, 40, 48, 50 and 60 enable the
// digital board, 40 also marks a qm72 and 48 a qm73. With 30 and 70 all three flags are off.
TEST_F(StoreInitTest, DeviceIdTypeCodes)
{
    struct Case {
        const char* id;
        uint8_t digBrd, qm72, qm73;
    };
    const Case cases[] = {
        {"2800000001", 1, 0, 0}, {"4000000001", 1, 1, 0}, {"4800000001", 1, 0, 1}, {"5000000001", 1, 0, 0},
        {"6000000001", 1, 0, 0}, {"3000000001", 0, 0, 0}, {"7000000001", 0, 0, 0},
    };
    for (const Case& c : cases) {
        root_.write(DEV_ID_FILE, c.id);
        testing::internal::CaptureStdout();
        // The flags are read after each load in the same process, so the rows after 4000000001 and
        // 4800000001 also prove that a flag set by one id is cleared by the next.
        load_device_id();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys_cfg_dig_brd_enable(), c.digBrd) << c.id;
        EXPECT_EQ(dev_is_qm72_device(), c.qm72) << c.id;
        EXPECT_EQ(dev_is_qm73_device(), c.qm73) << c.id;
    }
}

TEST_F(StoreInitTest, MacReader)
{
    struct Case {
        const char* text;
        int result;
        uint8_t mac[6];
    };
    // Accepted is exactly six hex pairs in either case, with or without the closing newline. Five
    // pairs, a non-hex digit, a character after the sixth pair and an empty file give -1.
    const Case cases[] = {
        {"02:00:00:00:01:00\n", 0, {0x02, 0, 0, 0, 0x01, 0}},
        {"AA:bb:0C:dd:EE:ff", 0, {0xAA, 0xBB, 0x0C, 0xDD, 0xEE, 0xFF}},
        {"02:00:00:00:01\n", -1, {}},
        {"zz:00:00:00:01:00\n", -1, {}},
        {"02:00:00:00:01:00x\n", -1, {}},
        {"", -1, {}},
    };
    // One capture covers the whole test and is closed by the last line, which throws the reader's
    // messages away.
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        root_.write(MAC_FILE, c.text);
        // Filled with 9, a value in none of the accepted addresses, so a reader that returned 0
        // without writing the buffer would fail the comparison.
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(GetDevLocalMacAddr(mac), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(memcmp(mac, c.mac, 6), 0) << c.text;
        }
    }
    EXPECT_EQ(GetDevLocalMacAddr(nullptr), -1);

    // The interface name is a setting; unsafe names are refused.
    root_.write("/sys/class/net/eth1/address", "00:11:22:33:44:55\n");
    // eth1 has a different address from eth0, so the last byte 0x55 proves that the file was
    // chosen by the new name.
    SetDevNetIfName("eth1");
    uint8_t mac[6];
    EXPECT_EQ(GetDevLocalMacAddr(mac), 0);
    EXPECT_EQ(mac[5], 0x55);
    // The name becomes part of a path, and this one would climb out of the interface directory. A
    // refused name leaves the setting before it in place, which is why eth1 is still expected.
    SetDevNetIfName("../../x");
    EXPECT_EQ(GetDevNetIfName(), "eth1");
    SetDevNetIfName("eth0");
    // The name is back to eth0 by now, so it is the missing file that makes the next read return
    // -1.
    unlink(root_.at(MAC_FILE).c_str());
    EXPECT_EQ(GetDevLocalMacAddr(mac), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(StoreInitTest, WatchdogFlag)
{
    struct Case {
        const char* name;
        const char* file;  // null: no file
        uint8_t enabled;
    };
    // Only the text "0" turns the watchdog off. Another digit, an empty file or no file at all
    // leaves it on, so a damaged setting does not disable it.
    const Case cases[] = {
        {"zero", "0", 0}, {"one", "1", 1}, {"other digit", "5", 1}, {"missing", nullptr, 1}, {"empty", "", 1},
    };
    for (const Case& c : cases) {
        // The root is shared by all cases of this test. Without the unlink the "missing" case
        // would still find the "5" of the case before it.
        unlink(root_.at("/opt/smp86xx/watchdog").c_str());
        if (c.file != nullptr) root_.write("/opt/smp86xx/watchdog", c.file);
        testing::internal::CaptureStdout();
        load_wdg_enable();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys_cfg_get_wdg_enable(), c.enabled) << c.name;
    }
}

TEST_F(StoreInitTest, TelnetFollowsTheAdvancedSetting)
{
    init_captured();
    EXPECT_EQ(sys_state_get_sys_telnet_ctrl(), eOS_TRUE);
    // The log keeps one line per action, in order. After the setting changes below, the stop
    // command is expected behind the first line and not in its place.
    EXPECT_EQ(root_.read("/run/actions.log"), "telnetd\n");

    // The settings are changed on a copy and handed back through the save call; editing the copy
    // alone has no effect on what initSystemTelnetAction reads.
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.telnetDisable = 1;
    save_sys_adv_cfg(&adv);
    initSystemTelnetAction();
    EXPECT_EQ(sys_state_get_sys_telnet_ctrl(), eOS_FALSE);
    EXPECT_EQ(root_.read("/run/actions.log"), "telnetd\npkill telnetd\n");
}

TEST_F(StoreInitTest, IgmpVersionIsWrittenToTheInterfaceFile)
{
    const char* igmp = "/proc/sys/net/ipv4/conf/eth0/force_igmp_version";
    // The test has to create this file first: start-up on an empty root does not, as the exact
    // file list in the last test shows.
    root_.write(igmp, "0\n");
    init_captured();
    EXPECT_EQ(root_.read(igmp), "3\n");

    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    // Values on disk are not the setting itself: the default setting leads to "3", and 1 in
    // igmpVer leads to "2".
    adv.igmpVer = 1;
    save_sys_adv_cfg(&adv);
    // A full second start-up on the same root, so the "2" also shows that the saved setting
    // outlives a restart.
    init_captured();
    EXPECT_EQ(root_.read(igmp), "2\n");
}

TEST_F(StoreInitTest, RuntimeDefaultsAfterStartUp)
{
    // A state file with RF commands, and some state left from before.
    std::string state(71, '\0');
    // The commands start at offset 7 with one byte per device id, so id 4 is byte 11. The other
    // bytes stay zero, and id 5 below shows what a zero command turns into: 0xC0.
    state[7 + 4] = 0x4B;
    root_.write("/opt/smp86xx/state", state);
    // These calls move the state away from its defaults first. Otherwise the checks after start-up
    // would pass even if nothing was reset.
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_rf_dev_status(3, 7);
    sys_state_set_rf_dev_online_status(3, 1);
    sys_state_set_dev_hr_st_val(1, 5);
    {
        // The block ends the guard's life before start-up runs, so the test holds no access to the
        // clock mode while it is being reset.
        StoreGuard<tEleClockMode> m = sys_state_get_ele_clock_mode();
        m->mode = 3;
    }

    init_captured();
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OFF);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_NONE);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_PC);
    // The default source comes from the stored configuration, so it is compared with that getter
    // and not with a fixed value.
    EXPECT_EQ(sys_state_get_def_av(), static_cast<eAvSrcType>(sys_cfg_get_dft_av()));
    EXPECT_EQ(sys_state_get_brd_gain(), -64);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_st(), eCNT_IP_TALK_ST_IDLE);
    EXPECT_EQ(sys_state_get_special_rf_dev_status(3), 0);
    EXPECT_EQ(sys_state_get_rf_dev_online_status(), 0u);
    EXPECT_EQ(sys_state_get_dev_hr_st_val(1), 0u);
    EXPECT_EQ(sys_state_get_rf_dev_pwr_st_idx(32), 0xFFFF);
    EXPECT_EQ(sys_state_get_ele_clock_mode()->mode, 0);
    // The state file's command for id 4 became its local action; id 0 carries the power state.
    EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(4), 0x4B);
    EXPECT_EQ(((*sys_state_get_rf_dev_cur_local_act())[4]), 0x4B);
    EXPECT_EQ(((*sys_state_get_rf_dev_cur_local_act())[0]), 0xC8);
    EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(5), 0xC0);
    // 255 stands for a device without a known type. ASSERT stops at the first wrong id instead of
    // reporting up to 32 failures.
    for (uint8_t i = 0; i < 32; ++i) ASSERT_EQ(sys_state_get_rf_dev_type(i), 255u);
    EXPECT_EQ(sys_cfg_get_air_model_name_cfg()->syncVal, -2);
}

TEST_F(StoreInitTest, BaseInformationByBoardAndId)
{
    struct Case {
        uint8_t boardVersion;  // version inputs: 0 old vtx, 1 qm, 8 qm74
        const char* id;
        const char* devName;
        // extDevCtrl audioRcv videoRcv rfDevCtrl elecClockCtrl rf32Channel
        uint32_t flags[6];
    };
    // On version 1 the id picks the device: 40 gives qm72, 48 gives qm73 and 28 gives qm74.
    // Version 8 with a 28 id is also qm74 but has external device control on. On version 0 the
    // name stays vtxx and the id changes just the receive flags: 28 has audio and video, 20 audio
    // only, 30 neither.
    const Case cases[] = {
        {8, "2800000001", "qm74", {1, 1, 1, 1, 1, 1}}, {1, "4000000001", "qm72", {0, 1, 0, 0, 0, 0}},
        {1, "4800000001", "qm73", {0, 1, 1, 0, 0, 0}}, {1, "2800000001", "qm74", {0, 1, 1, 1, 1, 1}},
        {0, "2000000001", "vtxx", {1, 1, 0, 1, 1, 1}}, {0, "2800000001", "vtxx", {1, 1, 1, 1, 1, 1}},
        {0, "3000000001", "vtxx", {1, 0, 0, 1, 1, 1}},
    };
    // The list is process-wide, and a vx70 left by another test would turn on live class and
    // WebRTC audio and break the zero sum below.
    cnt_clear_all_aux_dev_info();
    for (const Case& c : cases) {
        CntSetBoardVersion(c.boardVersion);
        root_.write(DEV_ID_FILE, c.id);
        testing::internal::CaptureStdout();
        load_device_id();
        testing::internal::GetCapturedStdout();
        tMqttDevBaseInfo info = sys_state_get_base_info();
        EXPECT_STREQ(info.versionNum, "R8.6.1");
        EXPECT_STREQ(info.platform, "SIGMA");
        EXPECT_STREQ(info.devName, c.devName) << c.id;
        const tDevFunctionInfo& f = info.function;
        uint32_t got[6] = {f.extDevCtrl, f.audioRcv, f.videoRcv, f.rfDevCtrl, f.elecClockCtrl, f.rf32Channel};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.flags[i]) << c.id << " flag " << i;
        // The fields are added up because all of them must be zero; a single one that is set makes
        // the sum differ.
        EXPECT_EQ(f.audioPush + f.videoPush + f.liveClass + f.doubleClass + f.scene + f.pictureBroadcast +
                      f.webRtcAudio + f.webRtcVideo,
                  0u)
            << c.id;
    }

    // A vx70 panel among the auxiliary devices adds live class and WebRTC audio on vtxx boards.
    aux_dev_info_Typedef vx70;
    // The fields not filled in below are then zero rather than stack bytes.
    memset(&vx70, 0, sizeof(vx70));
    strcpy(vx70.devName, "vx70");
    strcpy(vx70.devId, "2800000009");
    set_aux_dev_info(&vx70);
    // The loop ended with version 0, so this query is for a vtxx board. The same panel is asked
    // about again under version 1, where it must not add live class.
    tMqttDevBaseInfo info = sys_state_get_base_info();
    EXPECT_EQ(info.function.liveClass, 1u);
    EXPECT_EQ(info.function.webRtcAudio, 1u);
    CntSetBoardVersion(1);
    info = sys_state_get_base_info();
    EXPECT_EQ(info.function.liveClass, 0u);
    cnt_clear_all_aux_dev_info();
}

// Starting on an empty board root creates exactly the default files.
TEST_F(StoreInitTest, EmptyBoardRootGetsExactlyTheDefaultFiles)
{
    init_captured();
    std::map<std::string, size_t> files;
    list_files(root_.path(), "", &files);
    // The fixture wrote this file, not start-up, so it is taken out before the exact comparison.
    files.erase(MAC_FILE);
    // The maps are compared as a whole: a file too many, a file too few or a changed size each
    // fails. The 8 bytes of actions.log are the one line "telnetd" and its newline.
    const std::map<std::string, size_t> expect = {
        {"/opt/smp86xx/devcfg", 484},
        {"/var/config", 484},
        {"/opt/smp86xx/sysAdvCfg", 256},
        {"/opt/smp86xx/config/firstProjectorCfg", 464},
        {"/opt/smp86xx/config/rfLinkBinCfg", 104},
        {"/opt/smp86xx/netcfg", 16},
        {"/opt/smp86xx/config/powerInterfaceBinCfg", 3},
        {"/opt/smp86xx/config/shieldDeviceBinState", 1},
        {"/opt/smp86xx/config/channNameBinCfg", sizeof(tChannNameConfig)},
        {"/opt/smp86xx/config/picUpgrade", sizeof(tMqttLogoPicUpgrade)},
        {"/run/actions.log", 8},
    };
    EXPECT_EQ(files, expect);

    std::string devcfg = root_.read("/opt/smp86xx/devcfg");
    // An ASSERT, because the code below reads up to byte 483 and would run past the end of a
    // shorter string.
    ASSERT_EQ(devcfg.size(), 484u);
    uint32_t sum = 0;
    // The last four of the 484 bytes hold the plain sum of the 480 before them. The cast matters:
    // a signed char of 0x80 or more would be subtracted instead of added. The largest possible
    // sum, 480 times 255 or 122400, fits easily.
    for (size_t i = 0; i < 480; ++i) sum += static_cast<uint8_t>(devcfg[i]);
    uint32_t stored;
    memcpy(&stored, devcfg.data() + 480, 4);
    EXPECT_EQ(stored, sum);
    // Both copies of the configuration must match byte for byte, including the checksum.
    EXPECT_EQ(root_.read("/var/config"), devcfg);
    EXPECT_EQ(root_.read("/opt/smp86xx/netcfg"), std::string(16, '\0'));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/powerInterfaceBinCfg"), std::string("\x01\x02\x04", 3));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/shieldDeviceBinState"), std::string("\x02", 1));
}

}  // namespace
