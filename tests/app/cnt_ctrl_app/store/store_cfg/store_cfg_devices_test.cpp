// Projector, advanced, RF linkage and external device records: migrations,
// one-time upgrades, mirrors and getter rules.
#include <sys/stat.h>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"
#include "store_cfg_fixture.h"

using DevicesCfgTest = StoreCfgTest;

namespace {

// A command slot starts with its length, followed by the bytes: {0xA2, 0xA3} is stored as 02 A2
// A3. Bytes after them are left as they were, and the slot must have room for one byte more than
// the list.
void put_slot(uint8_t* slot, std::initializer_list<uint8_t> bytes)
{
    slot[0] = static_cast<uint8_t>(bytes.size());
    size_t i = 1;
    for (uint8_t b : bytes) slot[i++] = b;
}

}  // namespace

TEST_F(DevicesCfgTest, FirstProjectorIsBuiltFromTheMainRecordWhenItsFileIsMissing)
{
    load_config();
    central_ctrl_cfg m = sys_cfg_get_sys_cfg_copy();
    // Each value differs from its neighbours, so a field copied to the wrong place shows up in the
    // byte image below.
    m.screen_scroll_time = 25;
    m.power_off_delay = 40;
    std::strcpy(m.proj_type, "EPX");
    m.project_cmd.check_bit = 1;
    m.project_cmd.stop_bit = 2;
    m.project_cmd.data_bit = 3;
    m.project_cmd.baund_rate = 11;
    put_slot(m.project_cmd.cmd_open, {0xA1});
    put_slot(m.project_cmd.cmd_close, {0xA2, 0xA3});
    put_slot(m.project_cmd.cmd_video, {0xB1});
    put_slot(m.project_cmd.cmd_vga, {0xC1});
    // Four channel numbers of two bits each, lowest bits first: 0xE4 is 11 10 01 00 in binary and
    // unpacks to 0, 1, 2, 3.
    m.reserved = 0xE4;
    set_sys_cfg(&m);

    load_first_prj_cfg();
    // The expected file is built by byte offset and not through the struct, so a shifted field or
    // a changed record size fails. The command slots lie 64 bytes apart, at 76, 140, 204 and 268.
    std::string expect(464, '\0');
    expect.replace(0, 4, le32(25));
    expect.replace(4, 4, le32(40));
    expect.replace(8, 3, "EPX");
    expect.replace(72, 4, std::string("\x01\x02\x03\x0B", 4));
    expect.replace(76, 2, std::string("\x01\xA1", 2));           // cmd_open
    expect.replace(140, 3, std::string("\x02\xA2\xA3", 3));      // cmd_close
    expect.replace(204, 2, std::string("\x01\xC1", 2));          // cmd_chnn1 <- cmd_vga
    expect.replace(268, 2, std::string("\x01\xB1", 2));          // cmd_chnn2 <- cmd_video
    expect.replace(460, 4, std::string("\x00\x01\x02\x03", 4));  // 0xE4 unpacked
    EXPECT_EQ(root_.read("/opt/smp86xx/config/firstProjectorCfg"), expect);
    EXPECT_EQ(bytes_of(*sys_cfg_get_first_projector_cfg()), expect);
}

TEST_F(DevicesCfgTest, FirstProjectorFileIsCopiedBackIntoTheMainRecord)
{
    load_config();
    // Settles any write-back that load_config left due, so that the pending check further down
    // speaks for load_first_prj_cfg alone.
    flush_cfg_eeprom();
    cnt_projector_cfg p;
    std::memset(&p, 0, sizeof p);
    p.screen_scroll_time = 7;
    p.power_off_delay = 3;
    std::strcpy(p.projector_type, "HX");
    put_slot(p.project_cmd.cmd_chnn1, {0x11});
    put_slot(p.project_cmd.cmd_chnn2, {0x22});
    put_slot(p.project_cmd.cmd_chnn3, {0x33});
    // Packed back with the first channel in the lowest bits: 3 + 2*4 + 1*16 + 0*64 = 27, the 0x1B
    // expected in the main record.
    p.serial_chnn = {3, 2, 1, 0};
    root_.write("/opt/smp86xx/config/firstProjectorCfg", bytes_of(p));
    load_first_prj_cfg();

    central_ctrl_cfg m = sys_cfg_get_sys_cfg_copy();
    EXPECT_EQ(m.screen_scroll_time, 7u);
    EXPECT_EQ(m.power_off_delay, 3u);
    EXPECT_STREQ(m.proj_type, "HX");
    // Index 1 is the first command byte, since index 0 holds the length. Channel 1 goes to the VGA
    // command and channel 2 to the video command, the reverse of the build from the main record.
    EXPECT_EQ(m.project_cmd.cmd_vga[1], 0x11);
    EXPECT_EQ(m.project_cmd.cmd_video[1], 0x22);
    EXPECT_EQ(m.reserved, 0x1B);
    EXPECT_EQ(sys_cfg_write_back_pending(), 0) << "memory only";
    // The lower limit is applied by the getter; the record itself keeps the 3 from the file, as
    // checked above.
    EXPECT_EQ(sys_cfg_get_prj_pwr_off_delay(), 5u) << "read as at least 5";
    EXPECT_EQ(sys_cfg_get_first_prj_channel_select().pc, 3);
}

TEST_F(DevicesCfgTest, ProjectorGetterRules)
{
    load_config();
    load_hdbt_prj_cfg();
    EXPECT_EQ(record_file_size("/opt/smp86xx/hdbtPrjCfg"), -1) << "a missing HDBaseT file is not created";
    EXPECT_EQ(sys_cfg_get_hdbt_prj_pwr_off_delay(), 5u);

    struct Case {
        uint8_t stopBit, dataBit;
        int num, intvl;
    };
    // The two serial fields are read with another meaning here. The stop bit gives the number of
    // actions: 1 gives 2, 2 gives 1, others 3. The data bit gives the interval: 3 gives 15, 2
    // gives 10, 1 gives 8, others 5.
    const Case cases[] = {{1, 3, 2, 15}, {2, 2, 1, 10}, {0, 0, 3, 5}, {3, 1, 3, 8}, {9, 9, 3, 5}};
    for (const Case& k : cases) {
        cnt_projector_cfg p;
        std::memset(&p, 0, sizeof p);
        p.power_off_delay = 30;
        p.screen_scroll_time = 12;
        p.project_cmd.stop_bit = k.stopBit;
        p.project_cmd.data_bit = k.dataBit;
        save_hdbt_prj_cfg(&p);
        EXPECT_EQ(sys_cfg_get_hdbt_prj_open_close_act_num(), k.num);
        EXPECT_EQ(sys_cfg_get_hdbt_prj_open_close_act_intvl(), k.intvl);
        EXPECT_EQ(sys_cfg_get_hdbt_prj_pwr_off_delay(), 30u);
    }
    EXPECT_EQ(root_.read("/opt/smp86xx/hdbtPrjCfg").size(), 464u);

    cnt_projector_cfg first;
    std::memset(&first, 0, sizeof first);
    // The HDBaseT record still holds a scroll time of 12 from the loop above. With both times
    // nonzero, the differences between the rows below come from the architecture alone.
    first.screen_scroll_time = 12;
    save_first_prj_cfg(&first);
    const struct {
        eCntArchType arch;
        int first, hdbt;
    } arch[] = {{CNT_ARCH_TYPE_OLD_VTX, 1, 0},
                {CNT_ARCH_TYPE_QM_XX, 0, 0},
                {CNT_ARCH_TYPE_ALL_IN_PC, 0, 0},
                {CNT_ARCH_TYPE_NEW_V30_VTX, 1, 1}};
    for (const auto& a : arch) {
        CntSetBoardVersion(static_cast<uint8_t>(a.arch));  // versions 0..5 give types 0..5
        // Checked with ASSERT, because the two getters below would be judged against the wrong row
        // if the version did not select this type.
        ASSERT_EQ(GetCntArchType(), a.arch);
        EXPECT_EQ(sys_cfg_get_prj_scrn_used(), a.first) << a.arch;
        EXPECT_EQ(sys_cfg_get_hdbt_prj_scrn_used(), a.hdbt) << a.arch;
    }
}

TEST_F(DevicesCfgTest, AdvancedSettingsDefaultsUpgradeAndCorrections)
{
    load_sys_adv_cfg();
    cnt_sys_adv_cfg dft;
    records_main_dft_sys_adv_cfg(&dft);
    EXPECT_EQ(root_.read("/opt/smp86xx/sysAdvCfg"), bytes_of(dft));

    // An older file (both input types 0) is upgraded once, on disk too.
    std::string old(256, '\0');
    old[88] = 0;                                      // micNum 0
    old.replace(119, 2, std::string("\x78\x00", 2));  // faceAiTimeoutVal 120
    old[200] = 0x5A;                                  // reserved bytes are carried
    root_.write("/opt/smp86xx/sysAdvCfg", old);
    load_sys_adv_cfg();
    std::string upgraded = old;
    upgraded[56] = 1;
    upgraded[57] = 2;
    // 2C 01 is 300, low byte first, in place of the 120 stored before.
    upgraded.replace(119, 2, std::string("\x2C\x01", 2));
    // Byte 88 is still 0 on disk: the microphone number is corrected to 1 in memory and is not
    // part of the upgrade.
    EXPECT_EQ(root_.read("/opt/smp86xx/sysAdvCfg"), upgraded);
    EXPECT_EQ(sys_cfg_get_mic_num(), 1);
    EXPECT_EQ(sys_cfg_get_face_ai_pwr_off_delay(), 300);

    // A current file: the corrections stay in memory.
    std::string cur(256, '\0');
    // One input type that is not 0 is enough to make the file current, so the load does not
    // rewrite it.
    cur[56] = 1;
    cur.replace(119, 2, std::string("\x78\x00", 2));
    root_.write("/opt/smp86xx/sysAdvCfg", cur);
    load_sys_adv_cfg();
    // The file keeps its 120 and its microphone number 0, while the getters below already give 300
    // and 1.
    EXPECT_EQ(root_.read("/opt/smp86xx/sysAdvCfg"), cur);
    EXPECT_EQ(sys_cfg_get_mic_num(), 1);
    EXPECT_EQ(sys_cfg_get_face_ai_pwr_off_delay(), 300);
    EXPECT_EQ(sys_cfg_get_telnet_enable_flag(), 1);
    EXPECT_EQ(sys_cfg_get_vx61_scn_ctrl_flag(), 1);
}

TEST_F(DevicesCfgTest, AdvancedGettersRepairOutOfRangeValues)
{
    load_sys_adv_cfg();
    const struct {
        uint8_t lcdSrc;
        // Sources 0 and 4 fall back to 1, while 2 and 3 are kept.
        int want;
    } lcd[] = {{0, 1}, {4, 1}, {3, 3}, {2, 2}};
    for (const auto& k : lcd) {
        cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
        a.lcdSrc = k.lcdSrc;
        save_sys_adv_cfg(&a);
        // The getter has to run before the next check, as it is the call that puts the repaired
        // value into the record in memory.
        EXPECT_EQ(sys_cfg_get_lcd_dft_src(), k.want);
        EXPECT_EQ(sys_cfg_get_adv_cfg()->lcdSrc, k.want) << "repaired in memory";
    }
    const struct {
        uint16_t delay;
        int want;
    } ic[] = {{3, 5}, {0, 5}, {4, 5}, {5, 5}, {9, 9}};
    // A delay below 5 is read as 5; 5 itself and 9 pass unchanged.
    for (const auto& k : ic) {
        cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
        a.icPowerOffDelay = k.delay;
        save_sys_adv_cfg(&a);
        EXPECT_EQ(sys_state_get_ic_card_offline_pwr_off_delay_time(), k.want);
    }
}

TEST_F(DevicesCfgTest, RfLinkageIsBuiltFromTheOlderSixteenDeviceForm)
{
    std::string adv(256, '\0');
    // A nonzero input type keeps the one-time upgrade of the advanced record out of this test.
    adv[56] = 1;
    // Low byte first, so 01 80 is 0x8001: the first and the last of the sixteen devices.
    adv.replace(8, 2, std::string("\x01\x80", 2));    // rfDevOpenLink 0x8001
    adv[12 + 15] = 9;                                 // rfOpenLinkDelay[15]
    adv.replace(10, 2, std::string("\x02\x00", 2));   // rfDevCloseLink
    adv.replace(115, 2, std::string("\x34\x12", 2));  // rfDevIoLowAct
    root_.write("/opt/smp86xx/sysAdvCfg", adv);
    // The order matters: with no linkage file present, load_rf_link_cfg takes its values from the
    // advanced record already in memory.
    load_sys_adv_cfg();
    load_rf_link_cfg();

    // The wider form has 32-bit masks at 0, 40 and 100 and one delay byte per device from offset
    // 8, so the delay of device 15 moves from 12 + 15 to 8 + 15.
    std::string expect(104, '\0');
    expect.replace(0, 4, le32(0x8001));
    expect[8 + 15] = 9;
    expect.replace(40, 4, le32(2));
    expect.replace(100, 4, le32(0x1234));
    EXPECT_EQ(root_.read("/opt/smp86xx/config/rfLinkBinCfg"), expect);
    EXPECT_EQ(sys_cfg_get_rf_32_channel_dev_open_link_cfg(), 0x8001u);
    EXPECT_EQ(sys_cfg_get_rf_32_channel_dev_io_low_event_link_act_cfg(), 0x1234u);
}

TEST_F(DevicesCfgTest, SavingRfLinkageMirrorsTheLowSixteenDevices)
{
    load_sys_adv_cfg();
    load_rf_link_cfg();
    std::string advBefore = root_.read("/opt/smp86xx/sysAdvCfg");

    cnt_rf_link_cfg r;
    std::memset(&r, 0, sizeof r);
    // Bits 0, 16 and 17 are set. The older record has room for bits 0 to 15 only, so its mask
    // becomes 0x0001; in the same way 0xFFFF0002 below becomes 0x0002.
    r.rf32ChannelDevOpenLink = 0x00030001;
    r.rf32ChannelOpenLinkDelay[0] = 4;
    // Device 17 has no place in the older record. Its delay must stay in the linkage record and
    // leave the advanced file untouched.
    r.rf32ChannelOpenLinkDelay[17] = 8;
    r.vx62Rf32ChannelDisF = 0xFFFF0002;
    save_rf_link_cfg(&r);

    EXPECT_EQ(root_.read("/opt/smp86xx/config/rfLinkBinCfg"), bytes_of(r));
    // Starts from the file as it was before the save, so a change to any byte outside the three
    // mirrored places fails the comparison.
    std::string advAfter = advBefore;
    advAfter.replace(8, 2, std::string("\x01\x00", 2));   // rfDevOpenLink
    advAfter[12] = 4;                                     // rfOpenLinkDelay[0]
    advAfter.replace(85, 2, std::string("\x02\x00", 2));  // vx62RfDisF
    EXPECT_EQ(root_.read("/opt/smp86xx/sysAdvCfg"), advAfter);
    EXPECT_EQ(sys_cfg_get_rf_32_channel_dev_open_link_time().get()[17], 8);
}

TEST_F(DevicesCfgTest, RecorderBaudCodesSyncValueAndStreamAddress)
{
    // Codes 0, 1, 8 and 9 are replaced by 5, while 2 and 7 are kept.
    const struct {
        uint8_t baud;
        uint8_t want;
    } cases[] = {{9, 5}, {8, 5}, {1, 5}, {0, 5}, {7, 7}, {2, 2}};
    for (const auto& k : cases) {
        cnt_rec_dev_cfg r;
        std::memset(&r, 0, sizeof r);
        r.baud_rate = k.baud;
        r.syncVal = 77;
        root_.write("/opt/smp86xx/thirdReccfg", bytes_of(r));
        load_sys_third_rec_cfg();
        EXPECT_EQ(sys_cfg_get_third_rec_cfg()->baud_rate, k.want) << int(k.baud);
        // The 77 from the file is dropped on loading; the value starts at 0 in memory.
        EXPECT_EQ(sys_cfg_get_third_rec_cfg()->syncVal, 0u);
    }

    // The stream address comes from its own file and wins over the one in the saved record. Of its
    // 200 characters 127 are kept, which leaves the last byte of a 128-byte field for the
    // terminator.
    root_.write("/opt/smp86xx/rtspUrl", std::string(200, 'u'));
    cnt_rec_dev_cfg r;
    std::memset(&r, 0, sizeof r);
    r.baud_rate = 1;
    r.syncVal = 99;
    r.recEnFlag = 1;
    std::strcpy(r.rtsp_url, "rtsp://ignored");
    save_sys_third_rec_cfg(&r);
    EXPECT_EQ(r.baud_rate, 5) << "corrected in the caller's record";
    {
        auto rec = sys_cfg_get_third_rec_cfg();
        EXPECT_EQ(rec->syncVal, 0u);
        EXPECT_EQ(std::string(rec->rtsp_url), std::string(127, 'u'));
    }
    EXPECT_EQ(sys_cfg_get_embeded_rec_dev_flag(), 1);
    std::string onDisk = root_.read("/opt/smp86xx/thirdReccfg");
    EXPECT_EQ(onDisk.size(), 1024u);
    // Memory and disk differ on purpose after a save: the record in memory reads 0, the file holds
    // the caller's 99.
    EXPECT_EQ(record_from<cnt_rec_dev_cfg>(onDisk).syncVal, 99u) << "the file keeps what was saved";

    save_sys_third_rec_rtsp_url("rtsp://10.0.0.5/live");
    EXPECT_EQ(root_.read("/opt/smp86xx/rtspUrl"), "rtsp://10.0.0.5/live");

    ::unlink(root_.at("/opt/smp86xx/thirdReccfg").c_str());
    // With the file gone the load does not keep the old record as it was: the baud code must come
    // out as 5.
    load_sys_third_rec_cfg();
    EXPECT_EQ(sys_cfg_get_third_rec_cfg()->baud_rate, 5);
}

TEST_F(DevicesCfgTest, ExternalAudioStatesAndEqualiser)
{
    load_third_aud_dev_cfg();
    EXPECT_EQ(record_file_size("/opt/smp86xx/config/thirdAudCfg"), -1);
    third_aud_dev_cfg a;
    std::memset(&a, 0, sizeof a);
    // The microphone is the one channel enabled, which decides what the calls for all channels
    // below may change.
    a.mic.enable = 1;
    save_third_aud_dev_cfg(&a);
    EXPECT_EQ(root_.read("/opt/smp86xx/config/thirdAudCfg"), bytes_of(a));

    sys_reset_third_aud_stat(eTHIRD_AUD_DEV_ALL);
    // A state set for one named channel is stored even though that channel is not enabled. Setting
    // all channels then passes over it, so the 3 survives.
    sys_set_third_audio_state(eTHIRD_AUD_DEV_MAIN, 3);
    sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, 1);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MIC), 1);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN), 3) << "main channel not enabled";
    // 7 is no channel: the set is ignored and the state reads 0.
    sys_set_third_audio_state(7, 9);
    EXPECT_EQ(sys_get_third_audio_state(7), 0);
    EXPECT_EQ(sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MIC), 1);
    EXPECT_EQ(sys_get_third_aud_ctrl_enable(2), 0);
    // Resetting one channel leaves the other alone, so the main channel still shows 3.
    sys_reset_third_aud_stat(eTHIRD_AUD_DEV_MIC);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MIC), 0);
    EXPECT_EQ(sys_get_third_audio_state(eTHIRD_AUD_DEV_MAIN), 3);

    load_sys_5g_mic_cfg();
    EXPECT_EQ(sys_get_5g_mic_ffp_enable(), 1);
    // The default record is 55 bytes, a 1 followed by 54 zeros. It exists in memory only, as the
    // missing file below shows.
    EXPECT_EQ(bytes_of(*sys_get_5g_mic_cfg()), std::string("\x01", 1) + std::string(54, '\0'));
    EXPECT_EQ(record_file_size("/opt/smp86xx/config/micParaBinCfg"), -1) << "defaults are not written";
}
