// "system" and "audio" of "Config", the choice of members and the whole report.
#include "app/cnt_ctrl_app/server/cfg_json_util.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "cfg_json_config_fixture.h"
#include "tests/support/source_files.h"

namespace {

// A complete "system" object. Some values are chosen to test limits: start type 18 needs more than
// four bits, mic link 5 is neither 0 nor 1, and the delay of 4000000000 exceeds a signed 32-bit
// integer. The keys must stay spelled as they are, since the parser looks them up by these names.
const char* const kSystem =
    "{\"enable\": 0, \"deviceStartType\": 18, \"deviceLinkProjector\": 1, \"deviceLinkComputer\": 0, "
    "\"deviceLinkMic\": 5, \"deviceLinkProjector2\": 1, \"presetHDMIRatio\": 1, \"HDMIRatioType\": 3, "
    "\"buildInHDMIAudio\": 0, \"audoDectDelay\": 4000000000, \"AngBrdEnable\": 1, \"brightEnFlag\": 0}";
// A complete "audio" object with the three keep flags at 0, so that the volumes and the source are
// taken from the message. wireMic2Gain 9 is one bit too wide for its three-bit place.
const char* const kAudio =
    "{\"keepSrcChannelConfig\": 0, \"prjSignalSrc\": 3, \"mainAudTreble\": 5, \"mainAudBass\": 6, "
    "\"mainAudVol\": 40, \"keepAudConfig\": 0, \"mainAudGain\": 7, \"micAudTreble\": 8, \"micAudBass\": 9, "
    "\"micAudVol\": 50, \"keepMicConfig\": 0, \"micAudGain\": 10, \"pantomPowerMic1On\": 1, "
    "\"pantomPowerMic2On\": 0, \"dspEnFlag\": 1, \"wireMic1Gain\": 5, \"wireMic2Gain\": 9, \"broadcastVol\": 20, "
    "\"micEnhanceSrc\": 3}";

// The object text without one key.
std::string without(const char* objText, const char* key)
{
    // Each call parses a fresh object, so the shared constants stay whole for the next case.
    // print_and_put releases the object, so it must not be used afterwards.
    json_object* o = json_tokener_parse(objText);
    json_object_object_del(o, key);
    return print_and_put(o);
}

// A main record whose every byte is set, so that an overlay shows.
central_ctrl_cfg busy_record()
{
    central_ctrl_cfg c;
    uint8_t* p = reinterpret_cast<uint8_t*>(&c);
    // The bytes run through 0x30 to 0x36, so none is zero and neighbours differ. A field that is
    // cleared, or written one byte off, shows up in a whole-record comparison.
    for (size_t i = 0; i < sizeof c; ++i) p[i] = static_cast<uint8_t>(0x30 + i % 7);
    std::strcpy(c.name, "stored");
    std::strcpy(c.desc, "stored room");
    return c;
}

}  // namespace

using SysAudTest = CfgJsonTest;

TEST_F(SysAudTest, SystemKeysOverlayTheStoredRecord)
{
    auto stored = busy_record();
    stored.external_amp_cfg = 0x2F;
    stored.reserved2 = 0x1A;
    stored.auto_brdcast_cfg = 0xE2;
    // The record has to be stored before parsing, because the parser lays the message over the
    // stored copy. The same holds for the enable state, set to 1 here while the message says 0.
    set_sys_cfg(&stored);
    central_ctrl_set_sys_enable_stat(1);

    Parsed p = parse(config_msg(std::string("\"system\": ") + kSystem));
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(+p.cmd->cmdTypeMask, 1u);
    const central_ctrl_cfg& c = p.cmd->devSysCfg;
    // Start type 18 is 0x12; its low four bits, 2, go to the high nibble, and the low nibble stays
    // 1, giving 0x21.
    EXPECT_EQ(c.system_cfg, 0x21) << "enable nibble stays, start type's low 4 bits";
    // Stored 0x2F keeps its low F. Of the four link flags only the computer's is 0, which clears
    // bit 5 and sets bits 4, 6 and 7: 0xD0 | 0x0F = 0xDF. The mic's value 5 sets just its one bit.
    EXPECT_EQ(c.external_amp_cfg, 0xDF) << "link bits 4-7 from the flags, bits 0-3 kept";
    // Stored 0x1A is 0001 1010. The preset flag sets bit 7, HDMI audio 0 sets the off bit 0, and
    // brightness 0 clears bit 1, while bits 3 and 4 stay: 1001 1001 = 0x99.
    EXPECT_EQ(c.reserved2, 0x99) << "preset EDID and HDMI audio off set, brightness cleared, mic bits kept";
    // AngBrdEnable sets bit 0 alone, so the microphone gains in the upper bits of 0xE2 survive.
    EXPECT_EQ(c.auto_brdcast_cfg, 0xE3);
    EXPECT_EQ(c.vga_resolution, 3);
    EXPECT_EQ(c.brdcast_turnoff_delay, 4000000000u) << "unsigned 32-bit value read whole";
    EXPECT_STREQ(c.name, "n");
    EXPECT_STREQ(c.desc, "l");
    // Everything "system" does not carry is the stored record's.
    central_ctrl_cfg want = stored;
    want.system_cfg = c.system_cfg;
    want.external_amp_cfg = c.external_amp_cfg;
    want.reserved2 = c.reserved2;
    want.auto_brdcast_cfg = c.auto_brdcast_cfg;
    want.vga_resolution = 3;
    want.brdcast_turnoff_delay = 4000000000u;
    // The parser clears both text fields before writing the new, shorter values. Copying "n" over
    // "stored" alone would leave old bytes behind the terminator and break the comparison.
    std::memset(want.name, 0, sizeof want.name);
    std::memset(want.desc, 0, sizeof want.desc);
    std::strcpy(want.name, "n");
    std::strcpy(want.desc, "l");
    EXPECT_EQ(bytes_of(c), bytes_of(want));

    // Without the optional ratio type the stored one stays.
    p = parse(config_msg(std::string("\"system\": ") + without(kSystem, "HDMIRatioType")));
    EXPECT_EQ(p.rc, 0);
    // Here p holds a new result, so the reference c taken from the earlier one must not be used
    // any more.
    EXPECT_EQ(+p.cmd->devSysCfg.vga_resolution, stored.vga_resolution);
}

TEST_F(SysAudTest, AMissingSystemKeyRejectsTheMessage)
{
    // These ten keys are required; of the object's twelve, only "enable" and "HDMIRatioType" may
    // be absent.
    for (const char* key :
         {"deviceStartType", "deviceLinkProjector", "deviceLinkProjector2", "deviceLinkComputer", "deviceLinkMic",
          "presetHDMIRatio", "buildInHDMIAudio", "AngBrdEnable", "audoDectDelay", "brightEnFlag"}) {
        // A valid "audio" follows the damaged "system" to show that it cannot rescue the message.
        // The whole command is refused, in contrast to a fault inside "audio".
        Parsed p = parse(config_msg("\"system\": " + without(kSystem, key) + ", \"audio\": " + kAudio));
        EXPECT_EQ(p.rc, -1) << key;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  get sub ") + key +
                             " obj error\nError:  ParseDevSubSysCfg error\n");
    }
    // "enable" is never read.
    EXPECT_EQ(parse(config_msg("\"system\": " + without(kSystem, "enable"))).rc, 0);
}

TEST_F(SysAudTest, AudioAloneKeepsTheStoredSystemFields)
{
    auto busy = busy_record();
    set_sys_cfg(&busy);
    // The baseline is read back from the store, so the comparison is against what the parser
    // itself starts from.
    const central_ctrl_cfg stored = sys_cfg_get_sys_cfg_copy();
    Parsed p = parse(config_msg(std::string("\"audio\": ") + kAudio));
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(+p.cmd->cmdTypeMask, 1u);

    central_ctrl_cfg want = stored;
    std::memset(want.name, 0, sizeof want.name);
    std::memset(want.desc, 0, sizeof want.desc);
    std::strcpy(want.name, "n");
    std::strcpy(want.desc, "l");
    want.default_av_src = 3;
    want.audio_treble = 5;
    want.audio_bass = 6;
    want.default_audio_vol = 40;
    want.audio_amp = 7;
    want.mic_treble = 8;
    want.mic_bass = 9;
    want.default_mic_vol = 50;
    want.mic_amp = 10;
    // Bits 2 to 4 are replaced: the flags for mic 1 power and the DSP set two of them, and the 0
    // for mic 2 power clears the third. A stored 0x33 would become 0x23 | 0x0C = 0x2F.
    want.reserved2 = static_cast<uint8_t>((stored.reserved2 & ~0x1C) | 0x08 | 0x04);
    // Bits 0 and 1 are kept, gain 1 goes to bits 2-4 and gain 2 to bits 5-7. With a stored 0x31
    // the result is 0x01 | 0x14 | 0x20 = 0x35, since gain 9 is cut to 1.
    want.auto_brdcast_cfg = static_cast<uint8_t>((stored.auto_brdcast_cfg & 0x03) | (5 << 2) | (1 << 5));
    want.brd_vol = 20;
    EXPECT_EQ(bytes_of(p.cmd->devSysCfg), bytes_of(want));

    // Applying the command posts one message that carries the whole merged record, not just the
    // audio fields. Any field the parser failed to fill from the store would therefore overwrite
    // the live setting.
    procSrvToDevSpecialCfgCmd(*p.cmd);
    std::vector<Posted> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_SET_SYS_CFG);
    EXPECT_EQ(got[0].data, bytes_of(want));
}

TEST_F(SysAudTest, AMissingAudioKeyOnlyLosesTheRestOfAudio)
{
    auto stored = busy_record();
    set_sys_cfg(&stored);
    const std::string audio = without(kAudio, "micAudGain");
    const char* lines = "get Config cmd\nError:  get aud micAudGain obj error\nError:  ParseDevSubAudCfg error\n";

    Parsed p = parse(config_msg("\"audio\": " + audio));
    EXPECT_EQ(p.rc, 0);
    // With nothing but a broken "audio" the parse succeeds yet leaves the mask empty, so no system
    // record is marked for applying.
    EXPECT_EQ(+p.cmd->cmdTypeMask, 0u);
    EXPECT_EQ(p.out, lines);

    p = parse(config_msg(std::string("\"system\": ") + kSystem + ", \"audio\": " + audio));
    EXPECT_EQ(p.rc, 0);
    // The mask is set here because "system" was valid, and the audio fields read before the fault
    // are delivered with it.
    EXPECT_EQ(+p.cmd->cmdTypeMask, 1u);
    EXPECT_EQ(p.out, lines);
    EXPECT_EQ(+p.cmd->devSysCfg.mic_bass, 9) << "read before the missing key";
    EXPECT_EQ(+p.cmd->devSysCfg.mic_amp, stored.mic_amp);
    // What counts is the parser's reading order, not the order in the text: "micAudVol" stands
    // before "micAudGain" in kAudio, yet the volume is still the stored one.
    EXPECT_EQ(+p.cmd->devSysCfg.default_mic_vol, stored.default_mic_vol);
}

TEST_F(SysAudTest, KeepFlagsAndGainsAsStoredAndReported)
{
    json_object* a = json_tokener_parse(kAudio);
    // Adding an existing key replaces its value. With a keep flag set, the value it governs is no
    // longer required, so both values are deleted to prove it. The source flag is given as 2 to
    // show that 1 is not the only value that counts as set.
    json_object_object_add(a, "keepAudConfig", json_object_new_int(1));
    json_object_object_del(a, "mainAudVol");
    json_object_object_add(a, "keepSrcChannelConfig", json_object_new_int(2));
    json_object_object_del(a, "prjSignalSrc");
    Parsed p = parse(config_msg("\"audio\": " + print_and_put(a)));
    ASSERT_EQ(p.rc, 0);
    const central_ctrl_cfg& c = p.cmd->devSysCfg;
    // "Keep" is stored as a marker in the value field itself: 255 for the volume, 0 for the signal
    // source.
    EXPECT_EQ(c.default_audio_vol, 255);
    EXPECT_EQ(c.default_av_src, 0);
    EXPECT_EQ((c.auto_brdcast_cfg >> 5) & 7, 1) << "wireMic2Gain 9 keeps its low three bits";
    EXPECT_EQ((c.auto_brdcast_cfg >> 2) & 7, 5);

    // c points into the current parse result, so it has to be stored before p is assigned again
    // further down.
    set_sys_cfg(&c);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_AUDIO);
    json_object* config = json_object_object_get(report, "config");
    std::string audio = member_text(config, "audio");
    // The markers turn back into flags: a stored source of 0 is reported as keep 1, even though 2
    // was sent, and a volume of 255 as 0 with keep 1.
    EXPECT_NE(audio.find("{ \"keepSrcChannelConfig\": 1, \"prjSignalSrc\": 0, "), std::string::npos) << audio;
    EXPECT_NE(audio.find("\"mainAudVol\": 0, \"keepAudConfig\": 1, "), std::string::npos) << audio;
    EXPECT_NE(audio.find("\"wireMic2Gain\": 1, "), std::string::npos) << audio;
    json_object_put(report);

    // "buildInHDMIAudio" 1 clears the off bit; the report says 1 again.
    json_object* s = json_tokener_parse(kSystem);
    json_object_object_add(s, "buildInHDMIAudio", json_object_new_int(1));
    p = parse(config_msg("\"system\": " + print_and_put(s)));
    EXPECT_EQ(+p.cmd->devSysCfg.reserved2 & 1, 0);
    set_sys_cfg(&p.cmd->devSysCfg);
    report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_BASE_INFO);
    EXPECT_NE(member_text(json_object_object_get(report, "config"), "system").find("\"buildInHDMIAudio\": 1,"),
              std::string::npos);
    json_object_put(report);
}

TEST_F(SysAudTest, ReportReadsBackAsTheStoredRecord)
{
    central_ctrl_cfg stored = zeroed<central_ctrl_cfg>();
    // The literal is split because a hex escape takes in every hex digit that follows, so the "1"
    // would otherwise become part of the last escape. Five bytes are copied, and the zeroed record
    // supplies the terminator.
    std::memcpy(stored.name,
                "\xbd\xcc\xca\xd2"
                "1",
                5);  // GB2312 text
    std::strcpy(stored.desc, "A101");
    stored.system_cfg = 0x20;
    stored.external_amp_cfg = 0x90;
    stored.vga_resolution = 2;
    stored.brdcast_turnoff_delay = 0xFFFFFFF0u;
    stored.auto_brdcast_cfg = 0xB5;
    stored.default_av_src = 4;
    // 63 is carried as a real volume, and so is the 0 of the microphone below, which is not
    // mistaken for "keep".
    stored.default_audio_vol = 63;
    stored.default_mic_vol = 0;
    stored.audio_amp = 200;
    stored.audio_bass = 1;
    stored.audio_treble = 2;
    stored.mic_amp = 3;
    stored.mic_bass = 4;
    stored.mic_treble = 5;
    stored.brd_vol = 31;
    stored.reserved2 = 0x9F;
    stored.power_off_delay = 77;  // not in the report: kept by the overlay
    set_sys_cfg(&stored);

    std::string text = print_and_put(GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL));
    EXPECT_NE(text.find("\"name\": \"\xe6\x95\x99\xe5\xae\xa4"
                        "1\""),
              std::string::npos)
        << text;
    Parsed p = parse(text);
    ASSERT_EQ(p.rc, 0) << p.out;
    EXPECT_TRUE(p.has(eMQTT_CFG_BIT_SYS));
    // Equality of all bytes also covers the name, which went out as UTF-8 and had to return as the
    // same GB2312 bytes.
    EXPECT_EQ(bytes_of(p.cmd->devSysCfg), bytes_of(stored));

    // Values the protocol cannot carry come back in their "keep" form.
    stored.default_av_src = 7;
    // 100 and 64 both come back as 255 while 63 survived above, so 64 is already too large for the
    // report.
    stored.default_audio_vol = 100;
    stored.default_mic_vol = 64;
    set_sys_cfg(&stored);
    p = parse(print_and_put(GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL)));
    EXPECT_EQ(+p.cmd->devSysCfg.default_av_src, 0);
    EXPECT_EQ(+p.cmd->devSysCfg.default_audio_vol, 255);
    EXPECT_EQ(+p.cmd->devSysCfg.default_mic_vol, 255);
}

TEST_F(SysAudTest, ConfigTypeChoosesTheMembers)
{
    // Members built here; "vlan", "recoderCfg" and "pclinkCfg" come from
    // builders of their own and are checked with them.
    const std::vector<std::string> own = {"system",   "audio",     "projector", "projector2",
                                          "extendIO", "classMode", "sysAdvCfg", "serialPort"};
    // The serial port member is taken from this file's text, so it has to exist before the first
    // case expects "serialPort".
    root_.write("/opt/smp86xx/config/rs485SerialPortCfgJson", "{ \"config\": [ ] }");
    // Types outside the known range, such as -1 and 99, still return a report with a "config"
    // object; it just has none of the members in own. An empty list here does not mean that config
    // is empty, since members from other builders are filtered out below.
    const struct {
        int cfgType;
        std::vector<std::string> members;
    } cases[] = {
        {0, own},
        {1, {"system"}},
        {2, {"audio"}},
        {3, {"projector"}},
        {4, {"projector2"}},
        {5, {}},
        {6, {"extendIO"}},
        {7, {}},  // no VLAN stored
        {8, {}},
        {9, {}},
        {10, {"sysAdvCfg"}},
        {11, {"classMode"}},
        {12, {}},
        {-1, {}},
        {99, {}},
    };
    for (const auto& c : cases) {
        json_object* report = GenDevCfgJson(c.cfgType);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(member_text(report, "primative"), "\"Config\"");
        json_object* config = json_object_object_get(report, "config");
        std::vector<std::string> got;
        json_object_object_foreach(config, key, val)
        {
            (void)val;
            for (const auto& o : own) {
                if (o == key) got.push_back(key);
            }
        }
        // Comparing vectors also fixes the order: members must appear in the report in the
        // sequence given in own.
        EXPECT_EQ(got, c.members) << c.cfgType;
        EXPECT_EQ(member_text(config, "vlan"), "") << c.cfgType;
        json_object_put(report);
    }
    // A stored port text that is "null" or does not parse is left out.
    for (const char* text : {"null", "{ \"config\": [ "}) {
        root_.write("/opt/smp86xx/config/rs485SerialPortCfgJson", text);
        json_object* report = GenDevCfgJson(0);
        // json-c returns a null pointer for the valid text "null" as well as for broken text, so
        // both end the same way. Only this member is lost, and the config object is still there.
        EXPECT_EQ(member_text(json_object_object_get(report, "config"), "serialPort"), "") << text;
        json_object_put(report);
    }
}

TEST_F(SysAudTest, WholeReportInTheSpacedWireForm)
{
    central_ctrl_cfg sys = zeroed<central_ctrl_cfg>();
    std::memcpy(sys.name, "\xbd\xcc\xca\xd2", 4);
    std::memcpy(sys.desc, "A101 \xc2\xa5", 7);
    sys.system_cfg = 0x21;
    sys.external_amp_cfg = 0x50;
    sys.vga_resolution = 2;
    sys.brdcast_turnoff_delay = 30;
    sys.auto_brdcast_cfg = 0x25;
    sys.default_av_src = 2;
    sys.default_audio_vol = 20;
    sys.default_mic_vol = 70;
    sys.audio_amp = 9;
    sys.audio_bass = 8;
    sys.audio_treble = 7;
    sys.mic_amp = 6;
    sys.mic_bass = 5;
    sys.mic_treble = 4;
    sys.brd_vol = 25;
    sys.reserved2 = 0x06;
    set_sys_cfg(&sys);
    central_ctrl_set_sys_enable_stat(1);

    auto prj = zeroed<cnt_projector_cfg>();
    std::strcpy(prj.projector_type, "EPSON");
    prj.power_off_delay = 60;
    prj.screen_scroll_time = 20;
    prj.project_cmd.check_bit = 2;
    prj.project_cmd.baund_rate = 5;
    prj.project_cmd.data_bit = 3;
    prj.project_cmd.stop_bit = 1;
    // The first byte of each command is the number of bytes after it: 3 for the open command, 2
    // for the close command.
    const uint8_t open[] = {3, 0x0D, 0xA0, 0x1F}, close[] = {2, 0xAA, 0x55};
    std::memcpy(prj.project_cmd.cmd_open, open, sizeof open);
    std::memcpy(prj.project_cmd.cmd_close, close, sizeof close);
    prj.serial_chnn = {1, 2, 3, 4};
    save_first_prj_cfg(&prj);
    auto prj2 = zeroed<cnt_projector_cfg>();
    prj2.power_off_delay = 99;  // no type name: reported as 0
    save_hdbt_prj_cfg(&prj2);

    auto io = zeroed<central_ext_io_cfg>();
    io.id = 1;
    io.initState = 1;
    std::memcpy(io.name, "\xc3\xc5\xbd\xfb", 4);
    save_ext_io_cfg(&io);
    auto cls = zeroed<cnt_smart_class_cfg>();
    cls.clasType = eCLASS_TYPE_SMART_CLASS;
    cls.priScnNum = 2;
    cls.smtFirst16ChannelRfDevMap = 1u << 3;
    cls.smtSecond16ChannelRfDevMap = 1u << 4;
    cls.dftChnnl = 2;
    save_smart_class_cfg(&cls);

    auto link = zeroed<cnt_rf_link_cfg>();
    // Bit positions are device ids, and the same id indexes the delay array. Devices 5 and 20 are
    // both linked with different delays, but only 5 has its action bit set, so the report must
    // tell the two apart.
    link.rf32ChannelDevOpenLink = (1u << 5) | (1u << 20);
    link.rf32ChannelDevOpenAct = 1u << 5;
    link.rf32ChannelOpenLinkDelay[5] = 30;
    link.rf32ChannelOpenLinkDelay[20] = 40;
    link.rf32ChannelDevPrjLink = 1u << 1;  // ids 0 and 1 are not listed
    link.rf32ChannelDevIoLowLink = 1u << 9;
    save_rf_link_cfg(&link);
    // Starting from the current settings leaves every field not assigned here at its existing
    // value; a zeroed struct would replace those too.
    auto adv = sys_cfg_get_adv_cfg_copy();
    adv.extPwrDelay = 300;
    adv.igmpVer = 2;
    std::strcpy(adv.phone, "12345");
    adv.micNum = 2;
    adv.delayedVoiceReminderDis = 1;
    adv.telnetDisable = 1;
    save_sys_adv_cfg(&adv);
    root_.write("/opt/smp86xx/config/rs485SerialPortCfgJson",
                "{ \"config\": [ { \"verifySerialOddEven\": 0, \"baudRate\": 5, \"dataBit\": 3, \"stopBit\": 0 } ] }");

    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL);
    // The printed text has no final newline but the golden file ends with one, so it is added
    // before comparing. Spacing and member order count as well, because the match is on plain
    // text. print_and_put also releases the report.
    EXPECT_EQ(print_and_put(report) + "\n",
              golden_text("tests/app/cnt_ctrl_app/server/cfg_json/golden/config_original.json"));
}
