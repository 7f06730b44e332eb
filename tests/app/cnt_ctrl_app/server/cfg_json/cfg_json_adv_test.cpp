// "sysAdvCfg" of "Config" and the kind "ElecClockConfig".
#include "app/cnt_ctrl_app/server/cfg_json_adv.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "cfg_json_config_fixture.h"

namespace {

// Bare members without braces, so that a test can append more or wrap them itself. 70000 does not
// fit 16 bits on purpose, and the values from videoInput1Type to usb2SerialCtrlType run from 1 to
// 12 to expose swapped fields.
const char* const kRequired =
    "\"extPwrDelay\": 70000, \"eleLockDelay\": 2, \"vx62lcdDelay\": 3, \"extPwrLinkBrd\": 1, \"preSignalSrc\": 4, "
    "\"vx62PrjCtrl\": 1, \"icPowerOffDelay\": 600, \"igmpVer\": 3, \"videoInput1Type\": 1, \"videoInput2Type\": 2, "
    "\"videoInput3Type\": 3, \"videoOutPut1Type\": 4, \"videoOutPut2Type\": 5, \"mainDispInfoType\": 6, "
    "\"secDispInfoType\": 7, \"vx61RfCtrlFlag\": 8, \"prjAlarmDis\": 9, \"prj2CtrlIntfType\": 10, "
    "\"extComCtrlType\": 11, \"usb2SerialCtrlType\": 12, \"pwrOffLockTime\": 13, \"pwrOnLockTime\": 14, "
    "\"phone\": \"0755-1234\"";

// extra is pasted right behind the last required member, so it must be empty or start with a
// comma.
std::string adv_msg(const std::string& extra)
{
    return std::string(
               "{\"primative\": \"Config\", \"name\": \"n\", \"location\": \"l\", \"config\": {\"sysAdvCfg\": {") +
           kRequired + extra + "}}}";
}

// Gives each byte its own value, counting up from seed and wrapping at 256: 0x21 yields 21 22 23
// and so on. Neighbouring fields therefore differ, and a write to the wrong place shows in a
// comparison of bytes. It suits only plain records, for which any byte pattern will do.
template <typename T>
T busy(uint8_t seed)
{
    T v;
    uint8_t* p = reinterpret_cast<uint8_t*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(seed + i);
    return v;
}

// Stores the RF link first: saving it also rewrites the advanced record's
// 16-channel copies.
void store(const cnt_sys_adv_cfg& adv, const cnt_rf_link_cfg& link)
{
    save_rf_link_cfg(&link);
    save_sys_adv_cfg(&adv);
}

}  // namespace

using AdvTest = CfgJsonTest;

// The expected records start as copies of the stored ones and receive just the changes a minimal
// message makes. Comparing all bytes then also proves that every other field was left alone.
TEST_F(AdvTest, OnlyTheRequiredKeysKeepTheStoredOptionals)
{
    store(busy<cnt_sys_adv_cfg>(0x21), busy<cnt_rf_link_cfg>(0x41));
    const cnt_sys_adv_cfg stored = sys_cfg_get_adv_cfg_copy();
    const cnt_rf_link_cfg storedLink = *sys_cfg_get_rf_link_cfg();

    Parsed p = parse(adv_msg(""));
    ASSERT_EQ(p.rc, 0);
    // Compares the whole mask, so a further bit set by mistake fails too.
    ASSERT_EQ(+p.cmd->cmdTypeMask, 1u << eMQTT_CFG_BIT_SYS_ADV) << p.out;

    cnt_sys_adv_cfg a = stored;
    // The field keeps the low 16 bits: 70000 - 65536 = 4464.
    a.extPwrDelay = 70000 & 0xFFFF;
    a.eleLockDelay = 2;
    a.vx62lcdDelay = 3;
    a.expPwrLinkBrd = 1;
    a.lcdSrc = 4;
    a.vx62PrjCtrl = 1;
    a.icPowerOffDelay = 600;
    a.igmpVer = 3;
    // Steps through twelve neighbouring bytes from input1Type on. This holds only while the record
    // keeps these fields as single bytes in the order of the message.
    uint8_t* video = &a.input1Type;
    for (int i = 0; i < 12; ++i) video[i] = static_cast<uint8_t>(i + 1);  // input1Type .. usb2SerialCtrlType
    a.pwrOffLockTime = 13;
    a.pwrOnLockTime = 14;
    // strcpy writes just 10 bytes here; without the clearing, the rest would keep the stored
    // pattern and the byte comparison would fail.
    std::memset(a.phone, 0, sizeof a.phone);
    std::strcpy(a.phone, "0755-1234");
    // These two do not keep their stored value: a message without their keys sets them to 0.
    a.rfLcdCtrl = 0;
    a.telnetDisable = 0;
    EXPECT_EQ(bytes_of(p.cmd->sysAdvCfg), bytes_of(a));

    cnt_rf_link_cfg l = storedLink;
    // Missing open and close lists clear links, actions and delays alike, while the project and IO
    // links stay as stored.
    l.rf32ChannelDevOpenLink = l.rf32ChannelDevOpenAct = 0;
    l.rf32ChannelDevCloseLink = l.rf32ChannelDevCloseAct = 0;
    std::memset(l.rf32ChannelOpenLinkDelay, 0, sizeof l.rf32ChannelOpenLinkDelay);
    std::memset(l.rf32ChannelCloseLinkDelay, 0, sizeof l.rf32ChannelCloseLinkDelay);
    l.vx62Rf32ChannelDisF = 0;
    EXPECT_EQ(bytes_of(p.cmd->rfLinkCfg), bytes_of(l));

    // One parsed command becomes two messages, the advanced record first and the RF links second.
    procSrvToDevSpecialCfgCmd(*p.cmd);
    std::vector<Posted> got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_SET_SYS_ADV_CFG);
    EXPECT_EQ(got[0].data, bytes_of(a));
    EXPECT_EQ(got[1].type, eSVC_MSG_TYPE_SET_RF_LINK_CFG);
    EXPECT_EQ(got[1].data, bytes_of(l));
}

TEST_F(AdvTest, OpenAndCloseLinks)
{
    auto adv = zeroed<cnt_sys_adv_cfg>();
    auto link = zeroed<cnt_rf_link_cfg>();
    // Each bit stands for one case below: 1 and 7 are not named by the message, 5 is named without
    // an action, 20 is named with action 0.
    link.rf32ChannelDevOpenAct = (1u << 1) | (1u << 5) | (1u << 7) | (1u << 20);
    link.rf32ChannelOpenLinkDelay[9] = 9;
    store(adv, link);
    // The 16-channel delays are set by a second save, after the one of the links, which would have
    // overwritten them.
    adv = sys_cfg_get_adv_cfg_copy();
    adv.rfOpenLinkDelay[9] = 9;
    adv.rfCloseLinkDelay[5] = 77;
    save_sys_adv_cfg(&adv);

    // The null entry is skipped without an error, and a missing action leaves the stored one in
    // force.
    Parsed p = parse(
        adv_msg(", \"rfDevOpenLink\": [{\"id\": 5, \"delay\": 30}, null, {\"id\": 6, \"delay\": 511, \"action\": 1}, "
                "{\"id\": 20, \"delay\": 4, \"action\": 0}], \"rfDevCloseLink\": [{\"id\": 5, \"delay\": 30}]"));
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_SYS_ADV)) << p.out;
    // Fields of the packed records by value (+), never by a reference.
    const cnt_rf_link_cfg& l = p.cmd->rfLinkCfg;
    const cnt_sys_adv_cfg& a = p.cmd->sysAdvCfg;
    EXPECT_EQ(+l.rf32ChannelDevOpenLink, (1u << 5) | (1u << 6) | (1u << 20));
    // Bit 1 survives although the list does not name it, unlike bit 7. The report leaves ids 0 and
    // 1 out of its lists as well.
    EXPECT_EQ(+l.rf32ChannelDevOpenAct, (1u << 1) | (1u << 5) | (1u << 6))
        << "5 unchanged, 6 set, 20 cleared, 7 dropped without a link, 1 kept";
    uint8_t open[32] = {};
    open[5] = 30;
    // 511 is too large for the byte, which ends up at its maximum of 255.
    open[6] = 0xFF;
    open[20] = 4;
    EXPECT_EQ(bytes_of(l.rf32ChannelOpenLinkDelay), bytes_of(open));
    // The copy has room for channels 0 to 15 only, so 20 is missing from it. The 9 stored for
    // channel 9 is gone too, as the list does not name that channel.
    uint8_t open16[16] = {};
    open16[5] = 30;
    open16[6] = 0xFF;
    EXPECT_EQ(bytes_of(a.rfOpenLinkDelay), bytes_of(open16));

    EXPECT_EQ(+l.rf32ChannelDevCloseLink, 1u << 5);
    EXPECT_EQ(+l.rf32ChannelCloseLinkDelay[5], 30);
    EXPECT_EQ(+a.rfCloseLinkDelay[5], 77) << "the 16-channel close delays are not touched";
}

// Each case adds one broken list to an otherwise complete message. The whole sub-object is then
// refused, including the required keys that were fine.
TEST_F(AdvTest, ABadPartDropsTheWholeSubObject)
{
    // The ids sit just outside their ranges: 32 for the 32-channel lists, 16 for lcdRfCtrl, and -1
    // below both. The element 1 is an error because it is not an object, whereas null is passed
    // over.
    const struct {
        const char* extra;
        const char* line;
    } cases[] = {
        {", \"rfDevOpenLink\": [{\"id\": 32, \"delay\": 1}]", "get rf id val:32 is invalid"},
        {", \"rfDevOpenLink\": [{\"delay\": 1}]", "get rf id obj error"},
        {", \"rfDevOpenLink\": [{\"id\": 3}]", "get rf open delay failed"},
        {", \"rfDevCloseLink\": [{\"id\": 3}]", "get rf close delay failed"},
        {", \"rfDevCloseLink\": [{\"id\": -1, \"delay\": 1}]", "get rf id val:-1 is invalid"},
        {", \"lcdRfCtrl\": [{\"id\": 16}]", "get rf id val:16 is invalid"},
        {", \"vx62rfDisableFlag\": [{\"id\": 40}]", "get rf id val:40 is invalid"},
        {", \"rfDevIoLowLink\": [1]", "get rf id obj error"},
        {", \"rfDevPrjLink\": \"3\"", "get adv cfg rfDevPrjLink obj error"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(adv_msg(c.extra));
        // The return code stays 0, so a refused part can be recognised only by its missing mask
        // bit.
        EXPECT_EQ(p.rc, 0) << c.extra;
        EXPECT_EQ(+p.cmd->cmdTypeMask, 0u) << c.extra;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  ") + c.line + "\nError:  ParseDevSysAdvCfg error\n");
        // The handler is called all the same, to show that an empty mask posts nothing.
        procSrvToDevSpecialCfgCmd(*p.cmd);
        EXPECT_TRUE(drain().empty()) << c.extra;
    }
    std::string required = kRequired;
    for (const char* key :
         {"extPwrDelay", "extPwrLinkBrd", "vx62PrjCtrl", "igmpVer", "usb2SerialCtrlType", "pwrOnLockTime", "phone"}) {
        // Parsed anew in each round, so that exactly one key is missing at a time.
        json_object* o = json_tokener_parse(("{" + required + "}").c_str());
        json_object_object_del(o, key);
        Parsed p =
            parse("{\"primative\": \"Config\", \"name\": \"n\", \"location\": \"l\", \"config\": {\"sysAdvCfg\": " +
                  print_and_put(o) + "}}");
        EXPECT_EQ(+p.cmd->cmdTypeMask, 0u) << key;
        EXPECT_EQ(p.out, std::string("get Config cmd\nError:  get adv cfg ") + key +
                             " obj error\nError:  ParseDevSysAdvCfg error\n");
    }
}

TEST_F(AdvTest, OptionalKeysWithRulesOfTheirOwn)
{
    auto adv = zeroed<cnt_sys_adv_cfg>();
    // The stored 2 and 1 differ from what the second case writes, so a kept value can be told from
    // a new one there.
    adv.micNum = 2;
    adv.delayedVoiceReminderDis = 1;
    auto link = zeroed<cnt_rf_link_cfg>();
    link.rf32ChannelDevIoHighAct = 1u << 9;
    store(adv, link);
    // micNum 3 and 0 are refused and the stored 2 stays. The reminder is stored inverted: 1 gives
    // 0 and 0 gives 1, while 2 is ignored. Telnet falls back to 0 whenever its key is absent.
    const struct {
        const char* extra;
        uint8_t micNum, reminderDis, telnet;
    } cases[] = {
        {", \"micNum\": 3, \"enablePowerOffVoiceReminder\": 2", 2, 1, 0},
        {", \"micNum\": 1, \"enablePowerOffVoiceReminder\": 1, \"disableTelnet\": 1", 1, 0, 1},
        {", \"micNum\": 0, \"enablePowerOffVoiceReminder\": 0", 2, 1, 0},
    };
    for (const auto& c : cases) {
        Parsed p = parse(adv_msg(c.extra));
        ASSERT_TRUE(p.has(eMQTT_CFG_BIT_SYS_ADV)) << c.extra;
        EXPECT_EQ(+p.cmd->sysAdvCfg.micNum, c.micNum) << c.extra;
        EXPECT_EQ(+p.cmd->sysAdvCfg.delayedVoiceReminderDis, c.reminderDis) << c.extra;
        EXPECT_EQ(+p.cmd->sysAdvCfg.telnetDisable, c.telnet) << c.extra;
    }

    // Takes the highest id of each mask, 15 and 31, to reach the top bits. An empty list is valid,
    // and so is an entry without an action.
    Parsed p = parse(
        adv_msg(", \"lcdRfCtrl\": [{\"id\": 15}, null], \"vx62rfDisableFlag\": [{\"id\": 31}], \"rfDevPrjLink\": [], "
                "\"rfDevIoHighLink\": [{\"id\": 3, \"action\": 1}, {\"id\": 4}], \"ioHighDetectTime\": 70000, "
                "\"screenSyncSwitch\": 1"));
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_SYS_ADV)) << p.out;
    EXPECT_EQ(+p.cmd->sysAdvCfg.rfLcdCtrl, 0x8000);
    EXPECT_EQ(+p.cmd->rfLinkCfg.vx62Rf32ChannelDisF, 1u << 31);
    EXPECT_EQ(+p.cmd->rfLinkCfg.rf32ChannelDevIoHighLink, (1u << 3) | (1u << 4));
    // The stored bit 9 is gone and id 4 without an action counts as 0. The open links differ:
    // there a missing action keeps the stored bit.
    EXPECT_EQ(+p.cmd->rfLinkCfg.rf32ChannelDevIoHighAct, 1u << 3) << "the stored actions are replaced";
    EXPECT_EQ(+p.cmd->sysAdvCfg.ioHighDetectTime, 70000 & 0xFFFF);
    EXPECT_EQ(+p.cmd->sysAdvCfg.sameDispSwitchF, 1);
}

// A round trip from the stored records to the report text and back. It can match byte for byte
// only if the records hold nothing that the report or the parser would drop, which decides the
// values chosen here.
TEST_F(AdvTest, ReportReadsBackAsTheStoredRecords)
{
    auto link = zeroed<cnt_rf_link_cfg>();
    // The links start at id 2 because 0 and 1 are not reported. Actions and delays are set only on
    // linked channels, as the parser clears the others.
    link.rf32ChannelDevOpenLink = (1u << 2) | (1u << 31);
    link.rf32ChannelDevOpenAct = 1u << 31;
    link.rf32ChannelOpenLinkDelay[2] = 12;
    link.rf32ChannelOpenLinkDelay[31] = 200;
    link.rf32ChannelDevCloseLink = 1u << 17;
    link.rf32ChannelDevCloseAct = 1u << 17;
    link.rf32ChannelCloseLinkDelay[17] = 5;
    link.vx62Rf32ChannelDisF = 1u << 4;
    link.rf32ChannelDevPrjLink = 1u << 8;
    link.rf32ChannelDevIoHighLink = 1u << 10;
    link.rf32ChannelDevIoHighAct = 1u << 10;
    link.rf32ChannelDevIoLowLink = 1u << 11;
    save_rf_link_cfg(&link);
    auto adv = busy<cnt_sys_adv_cfg>(3);
    adv.rfOpenLinkDelay[2] = 12;  // follows the open links
    // Parsing rebuilds this copy from the open links, so the busy pattern has to give way: 12 at
    // channel 2 and 0 elsewhere. Channel 31 has no place in it.
    for (int i = 0; i < 16; ++i) adv.rfOpenLinkDelay[i] = i == 2 ? 12 : 0;
    adv.expPwrLinkBrd = 1;
    adv.vx62PrjCtrl = 0;
    adv.audSwitchEnFlag = 1;
    // No terminator fits, so the report must stop at the end of the field and not look for a zero
    // byte.
    std::memcpy(adv.phone, "0123456789012345", 16);  // all 16 bytes
    adv.micNum = 1;
    adv.delayedVoiceReminderDis = 0;
    // As the key is missing from the report, parsing sets the field to 0; any other stored value
    // would break the comparison.
    adv.rfLcdCtrl = 0;  // never reported
    save_sys_adv_cfg(&adv);
    adv = sys_cfg_get_adv_cfg_copy();

    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ADVANCED);
    std::string text = print_and_put(report);
    EXPECT_NE(text.find("\"rfDevOpenLink\": [ { \"id\": 2, \"delay\": 12, \"action\": 0 }, "
                        "{ \"id\": 31, \"delay\": 200, \"action\": 1 } ]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"phone\": \"0123456789012345\""), std::string::npos);
    Parsed p = parse(text);
    ASSERT_TRUE(p.has(eMQTT_CFG_BIT_SYS_ADV)) << p.out;
    // The parser starts from the same stored records, so an optional field that it merely keeps
    // matches here as well.
    EXPECT_EQ(bytes_of(p.cmd->sysAdvCfg), bytes_of(adv));
    EXPECT_EQ(bytes_of(p.cmd->rfLinkCfg), bytes_of(link));
}

TEST_F(AdvTest, ReportLeavesOutWhatItCannotSay)
{
    auto link = zeroed<cnt_rf_link_cfg>();
    // A mask that is not zero yields the key even when none of its ids can be listed. The close
    // links, with a mask of 0, yield no key.
    link.rf32ChannelDevOpenLink = 0x3;
    link.rf32ChannelDevIoLowLink = 0x1;
    save_rf_link_cfg(&link);
    auto adv = zeroed<cnt_sys_adv_cfg>();
    // Neither 0 nor 1, so it has no counterpart in the message and the key is left out.
    adv.delayedVoiceReminderDis = 2;
    save_sys_adv_cfg(&adv);
    json_object* report = GenDevCfgJson(eMQTT_GET_DEV_CONFIG_TYPE_ADVANCED);
    json_object* a = json_object_object_get(json_object_object_get(report, "config"), "sysAdvCfg");
    EXPECT_EQ(member_text(a, "rfDevOpenLink"), "[ ]") << "only ids 0 and 1: an empty list";
    EXPECT_EQ(member_text(a, "rfDevIoLowLink"), "[ ]");
    EXPECT_EQ(member_text(a, "rfDevCloseLink"), "");
    EXPECT_EQ(member_text(a, "enablePowerOffVoiceReminder"), "");
    EXPECT_EQ(member_text(a, "lcdRfCtrl"), "");
    // Releases the whole tree; a was only borrowed from it and must not be used or released
    // afterwards.
    json_object_put(report);
}

TEST_F(AdvTest, ElectricClock)
{
    auto adv = busy<cnt_sys_adv_cfg>(9);
    adv.elecClockDisFlag = 0;
    save_sys_adv_cfg(&adv);
    // The flag is the inverse of enable, and only 1 switches the clock on. The value is cut to a
    // byte first: 257 = 256 + 1 becomes 1 and gives flag 0.
    const struct {
        const char* enable;
        uint8_t disFlag;
    } cases[] = {{"1", 0}, {"2", 1}, {"0", 1}, {"257", 0}};
    for (const auto& c : cases) {
        Parsed p = parse(std::string("{\"primative\": \"ElecClockConfig\", \"enable\": ") + c.enable + "}");
        ASSERT_EQ(p.rc, 0);
        // Starts from the stored record, so the comparison proves that the command changes this
        // one flag and nothing else.
        cnt_sys_adv_cfg want = sys_cfg_get_adv_cfg_copy();
        want.elecClockDisFlag = c.disFlag;
        EXPECT_EQ(bytes_of(p.cmd->sysAdvCfg), bytes_of(want)) << c.enable;
    }
    Parsed p = parse("{\"primative\": \"ElecClockConfig\", \"enable\": 2}");
    procSrvToDevSpecialCfgCmd(*p.cmd);
    std::vector<Posted> got = drain();
    ASSERT_EQ(got.size(), 1u);
    // The message has a type of its own although it carries the complete advanced record.
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG);
    EXPECT_EQ(got[0].data, bytes_of(p.cmd->sysAdvCfg));

    // The report follows the stored flag and settles the clock state.
    EXPECT_EQ(print_and_put(GenEleClockCfgJson()), "{ \"primative\": \"ElecClockConfig\", \"enable\": 1 }");
    adv.elecClockDisFlag = 1;
    save_sys_adv_cfg(&adv);
    EXPECT_EQ(print_and_put(GenEleClockCfgJson()), "{ \"primative\": \"ElecClockConfig\", \"enable\": 0 }");
    EXPECT_EQ(sys_cfg_get_ele_clock_state(), eELE_CLOCK_STATE_DISABLE);
}
