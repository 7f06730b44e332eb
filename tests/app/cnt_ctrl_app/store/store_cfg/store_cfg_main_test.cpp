// The main settings record: loading, the two copies, the write-back and its
// getters.
#include <sys/stat.h>
#include <unistd.h>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/records/record_file.h"
#include "store_cfg_fixture.h"

namespace {

// Builds the record expected when no stored one is usable: 480 zero bytes with the ten digits of
// the device id at offset 32. Byte 42 stays zero and ends the id as a string.
std::string reset_record()
{
    std::string rec(480, '\0');
    std::memcpy(&rec[32], kDevId, 10);
    return rec;
}

// The structure is cleared first because the tests compare records byte by byte, so unset fields,
// string tails and padding must have known values.
central_ctrl_cfg sample_record()
{
    central_ctrl_cfg c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.name, "room 101");
    std::strcpy(c.desc, "north wing");
    c.system_cfg = 0x21;  // option 2, enabled
    c.brd_vol = 20;
    c.reserved2 = 0x5C;
    return c;
}

}  // namespace

using MainCfgTest = StoreCfgTest;

// With no source at all, the load itself writes both copies, sum included, and so leaves nothing
// pending for flush_cfg_eeprom.
TEST_F(MainCfgTest, MissingFilesGiveTheResetRecordWrittenToBothCopies)
{
    load_config();
    std::string expect = devcfg_image(reset_record());
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), expect);
    EXPECT_EQ(root_.read("/var/config"), expect);
    EXPECT_EQ(bytes_of(sys_cfg_get_sys_cfg_copy()), reset_record());
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);
}

TEST_F(MainCfgTest, MissingDevcfgTakesTheFallbackFile)
{
    // The fallback holds the bare 480-byte record. The load accepts it without a sum and adds the
    // sum when it writes the two copies.
    central_ctrl_cfg c = sample_record();
    root_.write("/home/devcfg", bytes_of(c));
    load_config();
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), devcfg_image(bytes_of(c)));
    EXPECT_EQ(root_.read("/var/config"), devcfg_image(bytes_of(c)));
    EXPECT_STREQ(sys_cfg_get_dev_name().get(), "room 101");

    // A short fallback file gives the reset record.
    root_.write("/home/devcfg", bytes_of(c).substr(0, 100));
    ::unlink(root_.at("/opt/smp86xx/devcfg").c_str());
    ::unlink(root_.at("/var/config").c_str());
    // Both copies written by the first load are gone, so the 100-byte fallback is all that is
    // left, and it is too short for a record.
    load_config();
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), devcfg_image(reset_record()));
}

TEST_F(MainCfgTest, BadByteSumResetsAndRewritesOnlyTheCopy)
{
    std::string rec = bytes_of(sample_record());
    // The sum is off by one here and by two in /var/config, so neither copy can be used. The extra
    // "tail" shows that a rejected devcfg keeps its bytes even past the image.
    std::string bad = rec + le32(sum_of(rec) + 1) + "tail";
    root_.write("/opt/smp86xx/devcfg", bad);
    root_.write("/var/config", rec + le32(sum_of(rec) + 2));
    load_config();
    EXPECT_EQ(bytes_of(sys_cfg_get_sys_cfg_copy()), reset_record());
    EXPECT_EQ(root_.read("/var/config"), devcfg_image(reset_record()));
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), bad);
}

// A damaged devcfg: the first valid copy (full length, right byte sum) of
// /var/config and /home/devcfg is used and devcfg rewritten from it; with
// none the reset record applies and devcfg keeps its bytes.
TEST_F(MainCfgTest, DamagedDevcfgTakesTheFirstGoodCopy)
{
    std::string good = bytes_of(sample_record());
    // The second record differs in its name, so a case can tell whether the load took /var/config
    // or /home/devcfg.
    central_ctrl_cfg other = sample_record();
    std::strcpy(other.name, "room 202");
    std::string home = bytes_of(other);
    std::string badSum = good + le32(sum_of(good) + 1);
    const std::string kAbsent = "<absent>";
    struct Case {
        const char* what;
        std::string devcfg, varConfig, homeDevcfg;
        std::string expect;  // the record loaded; empty: the reset record
    } cases[] = {
        {"bad sum, good /var/config", badSum, devcfg_image(good), devcfg_image(home), good},
        {"short, good /var/config", good.substr(0, 300), devcfg_image(good), kAbsent, good},
        {"both bad, good /home/devcfg", badSum, badSum, devcfg_image(home), home},
        {"both bad, /home/devcfg without its sum", badSum, good.substr(0, 479), home, home},
        {"all bad", badSum, badSum, home + le32(sum_of(home) + 1), ""},
        {"all bad, no fallback file", good.substr(0, 10), kAbsent, kAbsent, ""},
    };
    // A bare 480-byte /home/devcfg counts as good, but one that carries four sum bytes must match
    // them. A copy of 479 bytes is one short of a record and is passed over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each load rewrites /var/config, so without this removal a case that wants the file
        // absent would find the one from the case before.
        for (const char* p : {"/opt/smp86xx/devcfg", "/var/config", "/home/devcfg"}) ::unlink(root_.at(p).c_str());
        root_.write("/opt/smp86xx/devcfg", c.devcfg);
        if (c.varConfig != kAbsent) root_.write("/var/config", c.varConfig);
        if (c.homeDevcfg != kAbsent) root_.write("/home/devcfg", c.homeDevcfg);
        load_config();
        std::string expect = c.expect.empty() ? reset_record() : c.expect;
        EXPECT_EQ(bytes_of(sys_cfg_get_sys_cfg_copy()), expect);
        EXPECT_EQ(root_.read("/var/config"), devcfg_image(expect));
        // Only a recovered record is written over the damaged devcfg. When the reset record
        // applies, even a 10-byte devcfg must stay as it was, while /var/config is rewritten in
        // both situations.
        EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), c.expect.empty() ? c.devcfg : devcfg_image(expect));
        EXPECT_EQ(sys_cfg_write_back_pending(), 0);
    }
}

TEST_F(MainCfgTest, ShortDevcfgResetsAndGoodOneLoadsWithDescFilled)
{
    // 482 bytes hold the whole record but only half of the four-byte sum; a full image needs 484.
    root_.write("/opt/smp86xx/devcfg", std::string(482, '\x01'));
    load_config();
    EXPECT_EQ(bytes_of(sys_cfg_get_sys_cfg_copy()), reset_record());

    // An empty description is filled with the device id in memory and in /var/config. The devcfg
    // image was valid, so it keeps the empty description on disk.
    central_ctrl_cfg c = sample_record();
    std::memset(c.desc, 0, sizeof c.desc);
    std::string onDisk = devcfg_image(bytes_of(c));
    root_.write("/opt/smp86xx/devcfg", onDisk);
    load_config();
    EXPECT_STREQ(sys_cfg_get_dev_desc().get(), kDevId);
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), onDisk) << "devcfg is not rewritten at load";
    std::memcpy(c.desc, kDevId, 10);
    EXPECT_EQ(root_.read("/var/config"), devcfg_image(bytes_of(c)));
}

TEST_F(MainCfgTest, SeveralChangesCostOneWriteAndKeepTheEnableState)
{
    // Four bytes follow the 484-byte image, to show that a longer devcfg still loads and that the
    // write-back preserves what lies past the image.
    std::string longer = devcfg_image(reset_record()) + "TAIL";
    root_.write("/opt/smp86xx/devcfg", longer);
    load_config();
    // The start-up setter changes the enable state in memory without marking the record for
    // writing, unlike central_ctrl_set_sys_enable_stat.
    central_ctrl_set_sys_enable_stat_at_start(1);
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);

    central_ctrl_cfg c = sample_record();
    c.system_cfg = 0x30;  // option 3, enable bits 0
    uint64_t before = record_file_write_count();
    // The volume goes through 10, 11 and 12. The three calls only mark the record, so the single
    // flush writes the last state, with 12.
    for (int i = 0; i < 3; ++i) {
        c.brd_vol = static_cast<uint8_t>(10 + i);
        set_sys_cfg(&c);
    }
    EXPECT_EQ(record_file_write_count(), before) << "writers never write";
    EXPECT_EQ(flush_cfg_eeprom(), 1);
    EXPECT_EQ(flush_cfg_eeprom(), 0);
    EXPECT_EQ(record_file_write_count(), before + 2) << "devcfg and /var/config once each";

    // set_sys_cfg was given 0x30, but the enable state of 1 set earlier is kept in the low bits,
    // so 0x31 reaches the disk.
    c.system_cfg = 0x31;
    std::string expect = devcfg_image(bytes_of(c));
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg"), expect + "TAIL");
    EXPECT_EQ(root_.read("/var/config"), expect);
}

TEST_F(MainCfgTest, EnableStateChangesOnlyOnItsLowBits)
{
    load_config();
    // The reset record has the state at 0, so setting 1 is a real change and marks the record.
    central_ctrl_set_sys_enable_stat(1);
    EXPECT_EQ(sys_cfg_write_back_pending(), 1);
    EXPECT_EQ(flush_cfg_eeprom(), 1);
    central_ctrl_set_sys_enable_stat(1);
    // The upper bits of the argument are ignored: 0xF1 counts as 1, which is already the state, so
    // nothing becomes pending.
    central_ctrl_set_sys_enable_stat(0xF1);
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 1);
    central_ctrl_set_sys_enable_stat(0);
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 0);
    EXPECT_EQ(sys_cfg_write_back_pending(), 1);
    EXPECT_EQ(flush_cfg_eeprom(), 1);
}

TEST_F(MainCfgTest, FailedWriteBackStaysPendingAndRetries)
{
    load_config();
    central_ctrl_cfg c = sample_record();
    set_sys_cfg(&c);
    ::unlink(root_.at("/opt/smp86xx/devcfg").c_str());
    // A directory in place of devcfg makes the write-back fail on demand, and removing it later
    // lets the retry succeed.
    ASSERT_EQ(::mkdir(root_.at("/opt/smp86xx/devcfg").c_str(), 0755), 0);  // cannot be replaced
    EXPECT_EQ(flush_cfg_eeprom(), -1);
    // The second failure shows that the first one did not clear the pending mark; a cleared mark
    // would give 0 here, and the change would be lost.
    EXPECT_EQ(flush_cfg_eeprom(), -1);
    EXPECT_EQ(sys_cfg_write_back_pending(), 1);
    ASSERT_EQ(::rmdir(root_.at("/opt/smp86xx/devcfg").c_str()), 0);
    EXPECT_EQ(flush_cfg_eeprom(), 1);
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);
    EXPECT_EQ(root_.read("/opt/smp86xx/devcfg").size(), 484u);
}

TEST_F(MainCfgTest, FieldGetters)
{
    load_config();
    central_ctrl_cfg c = sample_record();
    c.auto_brdcast_cfg = 0xE5;  // analog broadcast, gains 1 and 7
    // 0xA0 has bits 7 and 5 set, so the projector and microphone getters below must read 0 while
    // the other two read 1.
    c.external_amp_cfg = 0xA0;  // PC and HDBaseT linked
    c.vga_resolution = 1;
    c.brd_vol = 200;
    c.reserved2 = 0x8E;  // HDMI audio on (bit 0 clear), brightness, DSP, phantom 1, EDID
    set_sys_cfg(&c);
    EXPECT_EQ(sys_cfg_ana_brd_enable(), 1);
    EXPECT_EQ(sys_cfg_is_prj_linkage_open(), 0);
    EXPECT_EQ(sys_cfg_is_pc_linkage_open(), 1);
    EXPECT_EQ(sys_cfg_is_mic_linkage_open(), 0);
    EXPECT_EQ(sys_cfg_is_hdbt_linkage_open(), 1);
    // A stored 1 reads as 0, while the stored 2 further down is returned unchanged.
    EXPECT_EQ(sys_cfg_get_vga_resolution(), 0);
    // The stored 200 is out of range and reads as 31. The second half stores 63, which is still
    // accepted as it is.
    EXPECT_EQ(sys_Cfg_get_brd_vol(), 31);
    // This flag is inverted: bit 0 clear, as in 0x8E, reads as 1, and bit 0 set, as in the later
    // 0x01, reads as 0.
    EXPECT_EQ(sys_cfg_get_hdmi_audio_flag(), 1);
    EXPECT_EQ(sys_cfg_get_brd_video_brightnss_adj(), 1);
    EXPECT_EQ(sys_cfg_get_cnt_embedid_cfg(), 1);

    // The DSP record is loaded after set_sys_cfg because the test writes no DSP file, and the
    // expected bytes repeat the 0xE5 put into the main record above.
    load_cnt_dsp_cfg();
    dsp_aud_cfg d = *sys_cfg_get_cnt_dsp_cfg();
    EXPECT_EQ(bytes_of(d), std::string("\x01\x00\x00\x06\x00\x06\xE5\x00", 8));
    EXPECT_EQ(sys_cfg_get_dsp_enable_flag(), 1);

    c.vga_resolution = 2;
    c.brd_vol = 63;
    c.reserved2 = 0x01;
    set_sys_cfg(&c);
    EXPECT_EQ(sys_cfg_get_vga_resolution(), 2);
    EXPECT_EQ(sys_Cfg_get_brd_vol(), 63);
    EXPECT_EQ(sys_cfg_get_hdmi_audio_flag(), 0);
}

TEST_F(MainCfgTest, DefaultsFallBackToTheStateFile)
{
    load_config();
    struct Case {
        uint8_t audio, mic, av;
        const char* state;  // nullptr: no state file
        int wantAudio, wantMic, wantAv;
    };
    // A configured volume of 64 or more, or a source of 0 or 5, sends the getter to the state
    // file. There 0x14 gives volume 20, but 0x40 is 64 and out of range again, so the volume ends
    // at 0 and the source at 1.
    const Case cases[] = {
        {10, 12, 2, "\x05\x06\x03", 10, 12, 2},   // configured values win
        {64, 255, 0, "\x14\x15\x03", 20, 21, 3},  // keep the last ones
        {64, 64, 0, "\x40\x50\x09", 0, 0, 1},     // out of range in the file
        {64, 64, 5, nullptr, 0, 0, 1},            // no state file
    };
    for (const Case& k : cases) {
        ::unlink(root_.at("/opt/smp86xx/state").c_str());
        // Three leading bytes and 68 zeros make 71, the full length of a state file. The explicit
        // length of 3 does not depend on a terminator.
        if (k.state != nullptr) root_.write("/opt/smp86xx/state", std::string(k.state, 3) + std::string(68, '\0'));
        central_ctrl_cfg c = sample_record();
        c.default_audio_vol = k.audio;
        c.default_mic_vol = k.mic;
        c.default_av_src = k.av;
        set_sys_cfg(&c);
        EXPECT_EQ(sys_cfg_get_dft_audio_vol(), k.wantAudio);
        EXPECT_EQ(sys_cfg_get_dft_mic_vol(), k.wantMic);
        EXPECT_EQ(sys_cfg_get_dft_av(), k.wantAv);
    }
}

TEST_F(MainCfgTest, PowerOnOptionWhileTheServerIsOffline)
{
    load_config();
    load_sys_adv_cfg();
    central_ctrl_cfg c = sample_record();
    c.system_cfg = 0x31;
    set_sys_cfg(&c);
    EXPECT_EQ(central_ctrl_get_sys_pwr_opt(), 0) << "option 3 reads as panel";

    c.system_cfg = 0x21;
    set_sys_cfg(&c);
    EXPECT_EQ(central_ctrl_get_sys_pwr_opt(), 0) << "offline, not kept";
    // The current record is copied and one field changed, so the save leaves the other advanced
    // settings as they were.
    cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
    a.offlinePanelPowerOnDis = 1;
    save_sys_adv_cfg(&a);
    // The main record is still 0x21. Only the advanced flag changed, and it lets option 2 through
    // while the server is offline.
    EXPECT_EQ(central_ctrl_get_sys_pwr_opt(), 2);
}
