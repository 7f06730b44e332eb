// "projector", "projector2", "extendIO" and "classMode".
#include "app/cnt_ctrl_app/server/cfg_json_prj.h"
#include "cfg_json_config_fixture.h"

namespace {

// The values are picked to show conversions: 3000000000 is too big for a signed 32-bit number, 261
// is more than a byte, dataBit and stopBit differ from what the record will hold, and the codes
// mix upper and lower case with even and odd numbers of digits.
const char* const kPrj =
    "{\"name\": \"EPSON\", \"powerOffDelay\": 3000000000, \"screenDelay\": 20, \"verifySerialOddEven\": 2, "
    "\"baudRate\": 261, \"dataBit\": 7, \"stopBit\": 7, \"sendInterval\": 3, \"sendTimes\": 1, "
    "\"openCode\": \"0da01f\", \"closeCode\": \"\", \"chnn1Code\": \"AA\", \"chnn2Code\": \"A\", "
    "\"chnn3Code\": \"0A0B5\", \"chnn4Code\": \"0A0B0\", \"innerPcSerialChnn\": 1, \"ext1SerialChnn\": 2, "
    "\"ext2SerialChnn\": 3, \"localVideoSerialChnn\": 4}";

// Copies the start of a command slot into a vector so that whole slots can be compared at once.
// The slot must have at least n bytes.
std::vector<uint8_t> slot(const uint8_t* s, size_t n = 8)
{
    return std::vector<uint8_t>(s, s + n);
}

}  // namespace

using PrjTest = CfgJsonTest;

// The first byte of a slot is the number of command bytes after it, and the text has two
// hexadecimal digits for each of them.
TEST_F(PrjTest, CommandSlotsAndHexTexts)
{
    uint8_t s[REC_CMD_SLOT_64] = {3, 0x0D, 0xA0, 0x1F};
    char text[2 * REC_CMD_SLOT_64] = {};
    cvt_cmd_to_string(s, text, sizeof s);
    EXPECT_STREQ(text, "0DA01F");

    // A count beyond the slot stops at the slot's end.
    for (size_t i = 1; i < sizeof s; ++i) s[i] = static_cast<uint8_t>(i);
    // The count claims 200 bytes, but 63 follow it in the slot, which gives 126 digits. The text
    // buffer of twice the slot size has room for them and the closing zero.
    s[0] = 200;
    char big[2 * REC_CMD_SLOT_64] = {};
    cvt_cmd_to_string(s, big, sizeof s);
    EXPECT_EQ(std::strlen(big), 2u * 63);
    uint8_t small[REC_CMD_SLOT_32] = {40, 1, 2};
    char shortText[2 * REC_CMD_SLOT_32] = {};
    // Called without a size, the function stops at the end of the short slot: a count of 40 gives
    // 31 bytes, or 62 digits.
    cvt_cmd_to_string(small, shortText);
    EXPECT_EQ(std::strlen(shortText), 2u * 31);
}

// Follows one projector text through parse, save, report and a second parse.
TEST_F(PrjTest, ProjectorReadsEveryKeyAndReportsItBack)
{
    Parsed p = parse(config_msg(std::string("\"projector\": ") + kPrj + ", \"projector2\": " + kPrj));
    ASSERT_EQ(p.rc, 0);
    // Each section that was read sets its own bit in the mask, and the dispatch works from this
    // command.
    EXPECT_EQ(+p.cmd->cmdTypeMask, (1u << eMQTT_CFG_BIT_FIRST_PRJ) | (1u << eMQTT_CFG_BIT_SEC_PRJ));
    const cnt_projector_cfg& c = p.cmd->prj1Cfg;
    EXPECT_STREQ(c.projector_type, "EPSON");
    EXPECT_EQ(c.power_off_delay, 3000000000u);
    EXPECT_EQ(c.screen_scroll_time, 20u);
    EXPECT_EQ(c.project_cmd.check_bit, 2);
    // 261 is 0x105, so 5 remains.
    EXPECT_EQ(c.project_cmd.baund_rate, 5) << "low byte";
    EXPECT_EQ(c.project_cmd.data_bit, 3) << "from sendInterval; dataBit is not read";
    EXPECT_EQ(c.project_cmd.stop_bit, 1) << "from sendTimes; stopBit is not read";
    // An odd last digit becomes a byte of its own: "A" gives 0x0A and "0A0B5" gives 0A, 0B, 05. If
    // that last digit is 0 it adds nothing, so "0A0B0" has count 2.
    const uint8_t open[] = {3, 0x0D, 0xA0, 0x1F, 0, 0, 0, 0}, none[8] = {}, chnn1[] = {1, 0xAA, 0, 0, 0, 0, 0, 0},
                  chnn2[] = {1, 0x0A, 0, 0, 0, 0, 0, 0}, chnn3[] = {3, 0x0A, 0x0B, 0x05, 0, 0, 0, 0},
                  chnn4[] = {2, 0x0A, 0x0B, 0, 0, 0, 0, 0};
    EXPECT_EQ(slot(c.project_cmd.cmd_open), slot(open));
    EXPECT_EQ(slot(c.project_cmd.cmd_close), slot(none)) << "an empty text has count 0";
    EXPECT_EQ(slot(c.project_cmd.cmd_chnn1), slot(chnn1));
    EXPECT_EQ(slot(c.project_cmd.cmd_chnn2), slot(chnn2));
    EXPECT_EQ(slot(c.project_cmd.cmd_chnn3), slot(chnn3));
    EXPECT_EQ(slot(c.project_cmd.cmd_chnn4), slot(chnn4));
    EXPECT_EQ(c.serial_chnn.pc, 1);
    EXPECT_EQ(c.serial_chnn.brdVideo, 4);
    // Both sections had the same text, so both records must be equal.
    EXPECT_EQ(bytes_of(p.cmd->prj2Cfg), bytes_of(c));

    // Saved by the dispatch, reported with fixed data and stop bits and
    // upper-case commands, and read back to the same record.
    procSrvToDevSpecialCfgCmd(*p.cmd);
    // Projector settings are saved directly, without a message. The class mode at the end of the
    // ClassMode test takes the other way.
    EXPECT_TRUE(drain().empty());
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_FIRST_PRJ);
    std::string prj = member_text(json_object_object_get(report, "config"), "projector");
    // The report shows dataBit 1 and stopBit 0 whatever the record holds, here 3 and 1. The
    // record's values come back through sendInterval and sendTimes, which is why the second parse
    // still gives the same bytes.
    EXPECT_EQ(prj,
              "{ \"name\": \"EPSON\", \"powerOffDelay\": 3000000000, \"screenDelay\": 20, \"verifySerialOddEven\": 2, "
              "\"baudRate\": 5, \"dataBit\": 1, \"stopBit\": 0, \"sendInterval\": 3, \"sendTimes\": 1, "
              "\"openCode\": \"0DA01F\", \"closeCode\": \"\", \"chnn1Code\": \"AA\", \"chnn2Code\": \"0A\", "
              "\"chnn3Code\": \"0A0B05\", \"chnn4Code\": \"0A0B\", \"innerPcSerialChnn\": 1, \"ext1SerialChnn\": 2, "
              "\"ext2SerialChnn\": 3, \"localVideoSerialChnn\": 4 }");
    json_object_put(report);
    p = parse(config_msg("\"projector\": " + prj));
    EXPECT_EQ(bytes_of(p.cmd->prj1Cfg), bytes_of(*sys_cfg_get_first_projector_cfg()));
}

// Saves one unnamed record for both projectors and shows that the two reports treat it
// differently.
TEST_F(PrjTest, UnnamedSecondProjectorReportsNoNameAndNoDelays)
{
    auto prj = zeroed<cnt_projector_cfg>();
    prj.power_off_delay = 99;
    prj.screen_scroll_time = 12;
    prj.project_cmd.baund_rate = 7;
    save_hdbt_prj_cfg(&prj);
    save_first_prj_cfg(&prj);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL);
    json_object* config = json_object_object_get(report, "config");
    // Without a name the second projector reports both delays as 0, although 99 and 12 are stored.
    // The baud rate is still reported. A result of 0 from rfind with start 0 means that the text
    // begins with the given part.
    EXPECT_EQ(member_text(config, "projector2")
                  .rfind("{ \"name\": \"\", \"powerOffDelay\": 0, \"screenDelay\": 0, \"verifySerialOddEven\": 0, "
                         "\"baudRate\": 7, ",
                         0),
              0u);
    // The first projector reports its stored delays even without a name.
    EXPECT_EQ(
        member_text(config, "projector").rfind("{ \"name\": \"\", \"powerOffDelay\": 99, \"screenDelay\": 12, ", 0),
        0u);
    json_object_put(report);
}

// Takes out one key at a time. dataBit and stopBit are not in the list because the parser does not
// read them.
TEST_F(PrjTest, AMissingProjectorKeyLosesOnlyThatProjector)
{
    for (const char* key : {"name", "powerOffDelay", "screenDelay", "verifySerialOddEven", "baudRate", "sendInterval",
                            "sendTimes", "openCode", "closeCode", "chnn1Code", "chnn2Code", "chnn3Code", "chnn4Code",
                            "innerPcSerialChnn", "ext1SerialChnn", "ext2SerialChnn", "localVideoSerialChnn"}) {
        json_object* o = json_tokener_parse(kPrj);
        json_object_object_del(o, key);
        std::string prj = print_and_put(o);
        // The extendIO section comes with the two broken projectors to show that the message is
        // still worked through.
        Parsed p = parse(
            config_msg("\"projector\": " + prj + ", \"projector2\": " + prj + ", \"extendIO\": {" + "\"config\": []}"));
        // A broken section does not make the whole message fail. It shows in the missing mask bit
        // and the printed lines.
        EXPECT_EQ(p.rc, 0) << key;
        EXPECT_EQ(+p.cmd->cmdTypeMask, 1u << eMQTT_CFG_BIT_EXT_IO) << key;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  prj ") + key +
                             " obj error\nError:  ParseDevFirstPrjCfg " + "error\nError:  prj " + key +
                             " obj error\nError:  ParseDevSecPrjCfg error\n");
    }
}

TEST_F(PrjTest, LongNamesAreCutBetweenCharacters)
{
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xe6\x95\x99";  // 40 two-byte GB2312 characters
    // Position 9 and length 7 cover "EPSON" with its quotes in kPrj, so a change to the start of
    // that text must be matched here.
    Parsed p = parse(config_msg("\"projector\": " + std::string(kPrj).replace(9, 7, "\"" + wide + "\"")));
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_FIRST_PRJ)) << p.out;
    // 31 characters of two bytes make 62, so the cut never splits a character.
    EXPECT_EQ(std::strlen(p.cmd->prj1Cfg.projector_type), 62u) << "31 whole characters, then the zero";

    // Reported in at most 64 bytes of UTF-8: 21 characters.
    save_first_prj_cfg(&p.cmd->prj1Cfg);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_FIRST_PRJ);
    json_object* name = nullptr;
    json_object_object_get_ex(json_object_object_get(json_object_object_get(report, "config"), "projector"), "name",
                              &name);
    // Each character takes three bytes in UTF-8: 21 make 63, and one more would make 66, over the
    // limit of 64.
    EXPECT_EQ(std::string(json_object_get_string(name)), wide.substr(0, 63));
    json_object_put(report);

    // The room name and location fill their whole fields, without a zero.
    std::string msg = "{\"primative\": \"Config\", \"name\": \"" + wide + "\", \"location\": \"" + wide + wide +
                      "\", \"config\": {}}";
    p = parse(msg);
    std::string gb;
    // These are the two GB2312 bytes of the character used above. The location keeps 48 of them in
    // 96 bytes and the name 16 in 32.
    for (int i = 0; i < 48; ++i) gb += "\xbd\xcc";
    EXPECT_EQ(std::string(p.cmd->devSysCfg.name, sizeof p.cmd->devSysCfg.name), gb.substr(0, 32));
    EXPECT_EQ(std::string(p.cmd->devSysCfg.desc, sizeof p.cmd->devSysCfg.desc), gb);
}

// Covers messages that must leave the stored input alone, the choice among several entries and the
// empty list.
TEST_F(PrjTest, ExtendedInput)
{
    auto stored = zeroed<central_ext_io_cfg>();
    stored.id = 9;
    // A recognizable name, so that an overwrite by a refused section would show.
    std::strcpy(stored.name, "stored");
    save_ext_io_cfg(&stored);
    const struct {
        const char* obj;
        int rc;
        const char* line;
    } fails[] = {
        {"{}", -1, "get extIo config obj error"},
        {"{\"config\": 1}", -1, "get extIo config obj error"},
        {"{\"config\": [{\"direction\": 0, \"initState\": 0, \"name\": \"x\"}]}", -1, "get extIo id obj error"},
        {"{\"config\": [{\"id\": 1, \"initState\": 0, \"name\": \"x\"}]}", -1, "get extIo direction obj error"},
        {"{\"config\": [{\"id\": 1, \"direction\": 1, \"initState\": 0, \"name\": \"x\"}]}", -1,
         "extIo no support output direction"},
        {"{\"config\": [{\"id\": 1, \"direction\": 0, \"name\": \"x\"}]}", -1, "get extIo initState obj error"},
        {"{\"config\": [{\"id\": 1, \"direction\": 0, \"initState\": 0}]}", -1, "get extIo name obj error"},
    };
    for (const auto& f : fails) {
        Parsed p = parse(config_msg(std::string("\"extendIO\": ") + f.obj));
        EXPECT_EQ(p.rc, 0) << f.obj;
        EXPECT_FALSE(p.has(eMQTT_CFG_BIT_EXT_IO)) << f.obj;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  ") + f.line + "\nError:  ParseDev ExtendIO Cfg error\n");
        // The section's bit is not set, so the dispatch has nothing to save for it and the stored
        // record stays.
        procSrvToDevSpecialCfgCmd(*p.cmd);
        EXPECT_STREQ(sys_cfg_get_ext_io_cfg()->name, "stored");
    }

    // The later entry wins; nulls are skipped.
    Parsed p = parse(config_msg(
        "\"extendIO\": {\"config\": [{\"id\": 1, \"direction\": 0, \"initState\": 1, \"name\": \"a long name\"}, null, "
        "{\"id\": 258, \"direction\": 256, \"initState\": 0, \"name\": \"\xe9\x97\xa8\"}]}"));
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_EXT_IO));
    // Numbers are cut to a byte: id 258 becomes 2. Direction 256 becomes 0 and is accepted, while
    // a plain 1 is refused above.
    EXPECT_EQ(+p.cmd->extIo.id, 2);
    EXPECT_EQ(+p.cmd->extIo.direction, 0);
    EXPECT_EQ(+p.cmd->extIo.initState, 0);
    // The name is converted to two GB2312 bytes, and the other 31 bytes must be zero, so nothing
    // of "a long name" from the first entry stays behind.
    EXPECT_EQ(std::string(p.cmd->extIo.name, sizeof p.cmd->extIo.name),
              std::string("\xc3\xc5", 2) + std::string(31, '\0'));
    save_ext_io_cfg(&p.cmd->extIo);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_EXT_IO);
    EXPECT_EQ(member_text(json_object_object_get(report, "config"), "extendIO"),
              "{ \"config\": [ { \"id\": 2, \"direction\": 0, \"initState\": 0, \"name\": \"\xe9\x97\xa8\" } ] }");
    json_object_put(report);

    // An empty list saves a zero record, which reports an empty list.
    p = parse(config_msg("\"extendIO\": {\"config\": []}"));
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_EXT_IO));
    // Unlike a refused section, an empty list sets the bit, so the dispatch overwrites the stored
    // record with zeros.
    procSrvToDevSpecialCfgCmd(*p.cmd);
    EXPECT_EQ(bytes_of(*sys_cfg_get_ext_io_cfg()), bytes_of(zeroed<central_ext_io_cfg>()));
    report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_EXT_IO);
    EXPECT_EQ(member_text(json_object_object_get(report, "config"), "extendIO"), "{ \"config\": [ ] }");
    json_object_put(report);
}

// Covers the values taken for each mode, the refused sections and the way from the message to the
// queue and the report.
TEST_F(PrjTest, ClassMode)
{
    auto stored = zeroed<cnt_smart_class_cfg>();
    // Serves as the default channel for the mode 2 row that has no dftChannel: that row expects 2.
    stored.dftChnnl = 2;
    save_smart_class_cfg(&stored);
    // mainSceenNum counts from 0 and the record from 1, while slaveSceenNum is taken as it is.
    // Mode 0 ignores its smartClassCfg. In mode 2, ids 0 to 15 set bits in the first map and 16 to
    // 31 in the second, so id 20 sets bit 4. Channel 7 is stored as 3.
    const struct {
        const char* obj;
        uint8_t type, pri, sec;
        uint16_t first, second;
        uint8_t dft;
    } ok[] = {
        {"{\"classMode\": 0, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": [{\"id\": 3}], \"dftChannel\": 2}}",
         0, 1, 1, 0, 0, 0},
        {"{\"classMode\": 1, \"mainSceenNum\": 1, \"multSceenCfg\": {\"slaveSceenNum\": 3}}", 1, 2, 3, 0, 0, 0},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": [{\"id\": 3}, null, {\"id\": 20}], "
         "\"dftChannel\": 7}}",
         2, 1, 1, 1u << 3, 1u << 4, 3},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": []}}", 2, 1, 1, 0, 0, 2},
        {"{\"classMode\": 3, \"mainSceenNum\": 2}", 3, 3, 1, 0, 0, 0},
    };
    for (const auto& k : ok) {
        Parsed p = parse(config_msg(std::string("\"classMode\": ") + k.obj));
        ASSERT_TRUE(p.has(eMQTT_CFG_BIT_CLASS_MODE)) << k.obj << p.out;
        // Fields of the packed record by value (+), never by a reference.
        const cnt_smart_class_cfg& c = p.cmd->classModeCfg;
        EXPECT_EQ(+c.clasType, k.type) << k.obj;
        EXPECT_EQ(+c.priScnNum, k.pri) << k.obj;
        EXPECT_EQ(+c.secScnNum, k.sec) << k.obj;
        EXPECT_EQ(+c.smtFirst16ChannelRfDevMap, k.first) << k.obj;
        EXPECT_EQ(+c.smtSecond16ChannelRfDevMap, k.second) << k.obj;
        EXPECT_EQ(+c.dftChnnl, k.dft) << k.obj;
    }
    // Mode 1 needs multSceenCfg and mode 2 needs smartClassCfg with a list of devices. Ids 32 and
    // -1 lie outside the 32 bits of the two maps.
    const struct {
        const char* obj;
        const char* line;
    } bad[] = {
        {"{\"mainSceenNum\": 0}", "classMode obj error"},
        {"{\"classMode\": 0}", "mainSceenNum obj error"},
        {"{\"classMode\": 1, \"mainSceenNum\": 0}", "multSceenCfg obj error"},
        {"{\"classMode\": 1, \"mainSceenNum\": 0, \"multSceenCfg\": {}}", "slaveSceenNum obj error"},
        {"{\"classMode\": 2, \"mainSceenNum\": 0}", "smartClassCfg obj error"},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": {}}}", "rfDevice obj error"},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": [{}]}}", "get id obj error"},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": [{\"id\": 32}]}}",
         "rfDevice id:32 is invalid"},
        {"{\"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": {\"rfDevice\": [{\"id\": -1}]}}",
         "rfDevice id:-1 is invalid"},
    };
    for (const auto& b : bad) {
        Parsed p = parse(config_msg(std::string("\"classMode\": ") + b.obj));
        EXPECT_EQ(p.rc, 0) << b.obj;
        EXPECT_EQ(+p.cmd->cmdTypeMask, 0u) << b.obj;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  ") + b.line + "\nError:  ParseDevClassModeCfg error\n");
    }

    // Posted, not saved; the report lists the ids in order and reads back.
    Parsed p = parse(config_msg(std::string("\"classMode\": ") + ok[2].obj));
    procSrvToDevSpecialCfgCmd(*p.cmd);
    std::vector<Posted> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_CLASS_TYPE_CFG);
    EXPECT_EQ(got[0].data, bytes_of(p.cmd->classModeCfg));
    // The dispatch just posted the record, so the test saves it itself before asking for the
    // report.
    save_smart_class_cfg(&p.cmd->classModeCfg);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_CLASS_MODE);
    std::string cls = member_text(json_object_object_get(report, "config"), "classMode");
    json_object_put(report);
    // The ids come back from the two maps in ascending order, and the main screen is 0 again after
    // being stored as 1. The channel shows the stored 3, not the 7 that was sent.
    EXPECT_EQ(cls,
              "{ \"classMode\": 2, \"mainSceenNum\": 0, \"smartClassCfg\": { \"rfDevice\": [ { \"id\": 3 }, "
              "{ \"id\": 20 } ], \"dftChannel\": 3 } }");
    Parsed back = parse(config_msg("\"classMode\": " + cls));
    EXPECT_EQ(bytes_of(back.cmd->classModeCfg), bytes_of(p.cmd->classModeCfg));
}
