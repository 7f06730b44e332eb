/*
 * Turns three audio settings records into JSON reports and reads them back: the recorder, the
 * third audio device and the microphone equaliser. Each round trip compares the report with an
 * exact text, parses that text into a zeroed record and compares the two records whole, after
 * patching the fields that the report changes. The recorder generator is handed its record, while
 * the other two take no argument and report what was saved just before, so the save has to come
 * first. The remaining checks remove or replace parts of a good message and look at what the
 * parser refuses, clears or cuts short.
 */
#include "app/cnt_ctrl_app/server/cfg_json_audio.h"

#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "lib/records/cmd_slot.h"
#include "lib/records/record_file.h"
#include "tests/app/cnt_ctrl_app/server/cfg_json/cfg_json_fixture.h"

namespace {

// Fills a command slot in its stored form: byte 0 is the count and the data starts at index 1, so
// {0x0D, 0xA0, 0x1F} is stored as 03 0D A0 1F. The list must be shorter than the slot, because the
// count takes one byte. Bytes after the data keep their old value.
void set_cmd(uint8_t* slot, std::initializer_list<uint8_t> bytes)
{
    slot[0] = static_cast<uint8_t>(bytes.size());
    size_t i = 1;
    for (uint8_t b : bytes) slot[i++] = b;
}

// Three values are picked because the report changes them: baud_rate 0 goes out as 5, data_bit 1
// as 0 and recEnFlag 7 as 1. Command slots left unset keep a count of 0 from the zeroing and are
// reported as empty strings.
cnt_rec_dev_cfg recorder()
{
    cnt_rec_dev_cfg r = zeroed<cnt_rec_dev_cfg>();
    // memcpy adds no terminator, so the name relies on the zeroed bytes behind it. The expected
    // report holds the same two characters as JSON text, so the generator has to convert them and
    // the parser has to convert them back.
    memcpy(r.rec_type, "\xbf\xd5\xb5\xf7", 4);  // 空调 in GB2312
    r.check_bit = 2;
    r.baud_rate = 0;
    r.data_bit = 1;
    r.stop_bit = 1;
    r.recEnFlag = 7;
    r.pwrLinkage = 0;
    strcpy(r.rtsp_url, "rtsp://10.0.0.9/live");
    set_cmd(r.cmd_open, {0x0D, 0xA0, 0x1F});
    set_cmd(r.cmd_resume, {0xFF});
    return r;
}

// Compared character for character, so key order, spacing and the escaped slashes that json-c
// prints all count. It also serves as the complete, valid message from which the missing-key test
// removes one key at a time.
const char kRecorderGolden[] =
    R"({ "rec_type": "空调", "check_bit": 2, "baud_rate": 5, "data_bit": 0, "stop_bit": 1, "recenflag": 1, )"
    R"("pwrlinkage": 0, "rtsp_url": "rtsp:\/\/10.0.0.9\/live", "cmd_open": "0DA01F", "cmd_close": "", )"
    R"("cmd_start": "", "cmd_stop": "", "cmd_pause": "", "cmd_resume": "FF" })";

TEST_F(CfgJsonTest, RecorderReportFixesTheBaudCodeAndRoundTrips)
{
    cnt_rec_dev_cfg r = recorder();
    std::string text = printed(GenDevRecoderCfgJson(&r));
    EXPECT_EQ(text, kRecorderGolden);
    EXPECT_EQ(r.baud_rate, 5);  // the record given now holds 5

    cnt_rec_dev_cfg back = zeroed<cnt_rec_dev_cfg>();
    ASSERT_EQ(captured([&] { return ParseDevRecordCfg(parse_json(text).get(), &back); }), 0);
    EXPECT_EQ(out, "rtsp_url: rtsp://10.0.0.9/live\n");
    r.recEnFlag = 1;  // flags travel as 0/1
    // data_bit needs no patch: 1 was reported as 0, and the parser turns the received 0 back into
    // 1. The baud code needs none either, since the generator already changed it in r.
    EXPECT_TRUE(same_bytes(back, r));
}

TEST_F(CfgJsonTest, RecorderDataBitCodesAndOptionalUrl)
{
    cnt_rec_dev_cfg r = recorder();
    r.data_bit = 2;
    // An empty address drops the key from the report altogether instead of sending an empty
    // string.
    r.rtsp_url[0] = '\0';
    auto report = parse_json(printed(GenDevRecoderCfgJson(&r)));
    EXPECT_EQ(json_object_get_int(json_object_object_get(report.get(), "data_bit")), 2);
    EXPECT_EQ(json_object_object_get(report.get(), "rtsp_url"), nullptr);

    cnt_rec_dev_cfg back = zeroed<cnt_rec_dev_cfg>();
    // The filler shows that a message without the address clears the whole 128-byte field. Ending
    // the string at its first byte would leave the x bytes behind and fail the comparison below.
    memset(back.rtsp_url, 'x', sizeof back.rtsp_url);
    ASSERT_EQ(ParseDevRecordCfg(report.get(), &back), 0);
    EXPECT_EQ(back.data_bit, 0);  // a received 2 is stored as 0
    EXPECT_EQ(std::string(back.rtsp_url, sizeof back.rtsp_url), std::string(128, '\0'));

    // A long address keeps 127 bytes and the field stays terminated; a long
    // command text fills at most its 32-byte slot.
    std::string url(300, 'u');
    // json_object_object_add takes over the new value. The address is a new key here, while
    // cmd_stop replaces the value already in the report.
    json_object_object_add(report.get(), "rtsp_url", json_object_new_string(url.c_str()));
    json_object_object_add(report.get(), "cmd_stop", json_object_new_string(std::string(200, 'A').c_str()));
    // guard[1] lies directly behind guard[0], so a write past the end of the first record would
    // change its 0x5A filler. The filler has no zero byte, so the length of 127 also proves that
    // the parser wrote the terminator itself.
    cnt_rec_dev_cfg guard[2];
    memset(guard, 0x5A, sizeof guard);
    captured([&] { return ParseDevRecordCfg(report.get(), &guard[0]); });
    EXPECT_EQ(strlen(guard[0].rtsp_url), 127u);
    // 200 hex digits stand for 100 bytes, but a 32-byte slot has room for the count and 31 data
    // bytes.
    EXPECT_EQ(guard[0].cmd_stop[0], 31);
    EXPECT_EQ(guard[1].rec_type[0], 0x5A);
}

// Every key of the golden message except the optional rtsp_url is required. The printed names
// differ from the JSON keys, for example verifySerialOddEven for check_bit, so the table pairs
// them. The exact match on the output also shows that the address line is not printed when the
// read fails.
TEST_F(CfgJsonTest, RecorderMissingKeysStopTheReadWithTheirLine)
{
    struct Case {
        const char* key;
        const char* line;
    } cases[] = {
        {"rec_type", "prj name obj error"},         {"check_bit", "prj verifySerialOddEven obj error"},
        {"baud_rate", "prj baudRate obj error"},    {"data_bit", "prj dataBit obj error"},
        {"stop_bit", "prj stopBit obj error"},      {"cmd_open", "prj openCode obj error"},
        {"cmd_close", "prj closeCode obj error"},   {"cmd_start", "prj startCode obj error"},
        {"cmd_stop", "prj stopCode obj error"},     {"cmd_pause", "prj pauseCode obj error"},
        {"cmd_resume", "prj resumeCode obj error"}, {"recenflag", "prj recEnFlag obj error"},
        {"pwrlinkage", "prj pwrLinkage obj error"},
    };
    for (const auto& c : cases) {
        // Parsed anew for each case because the deletion changes the object; otherwise the missing
        // keys would pile up and hide which one was reported.
        auto obj = parse_json(kRecorderGolden);
        json_object_object_del(obj.get(), c.key);
        cnt_rec_dev_cfg r = zeroed<cnt_rec_dev_cfg>();
        EXPECT_EQ(captured([&] { return ParseDevRecordCfg(obj.get(), &r); }), -1) << c.key;
        EXPECT_EQ(out, std::string("Error:  ") + c.line + "\n");
    }
    EXPECT_EQ(ParseDevRecordCfg(nullptr, nullptr), -1);
}

// Holds values that change on the way out: data_bit 0 is reported as 1, baud_rate 9 as 5 and
// main.enable 3 as 1.
third_aud_dev_cfg third_aud()
{
    third_aud_dev_cfg a = zeroed<third_aud_dev_cfg>();
    a.check_bit = 1;
    a.stop_bit = 2;
    a.data_bit = 0;
    a.baud_rate = 9;
    a.main.enable = 3;
    set_cmd(a.main.cmd_pwron, {0x01, 0x02});
    set_cmd(a.mic.cmd_vol_down, {0xAB});
    set_cmd(a.system_cmd_pwroff, {0x7E});
    return a;
}

TEST_F(CfgJsonTest, ThirdAudioReportAndRoundTrip)
{
    third_aud_dev_cfg a = third_aud();
    save_third_aud_dev_cfg(&a);
    std::string text = printed(GenDevThirdAudCfgJson());
    EXPECT_EQ(text, R"({ "primative": "ThirdAudCfg", "checkBit": 1, "stopBit": 2, "dataBit": 1, "baudRate": 5, )"
                    R"("mainEnable": 1, "mainPwron": "0102", "mainMute": "", "mainUnmute": "", "mainVolUp": "", )"
                    R"("mainVolDown": "", "micEnable": 0, "micPwron": "", "micMute": "", "micUnmute": "", )"
                    R"("micVolUp": "", "micVolDown": "AB", "powerOnCmd": "", "powerOffCmd": "7E" })");
    // The record in memory now holds 5 too; its file keeps 9.
    EXPECT_EQ(sys_get_third_aud_dev_cfg()->baud_rate, 5);
    third_aud_dev_cfg file = zeroed<third_aud_dev_cfg>();
    ASSERT_EQ(record_file_read(REC_PATH_THIRD_AUD, &file, sizeof file), static_cast<long>(sizeof file));
    EXPECT_EQ(file.baud_rate, 9);
    third_aud_dev_cfg back = zeroed<third_aud_dev_cfg>();
    ASSERT_EQ(ParseSrvThirdAudCfgJson(parse_json(text).get(), &back), 0);
    // Only the baud code and the enable flag stay changed after the round trip. The data bit code
    // is swapped on both ways, 0 to 1 and back to 0.
    a.baud_rate = 5;
    a.main.enable = 1;
    EXPECT_TRUE(same_bytes(back, a));

    // Without the two power commands: accepted, both empty.
    auto msg = parse_json(text);
    json_object_object_del(msg.get(), "powerOnCmd");
    json_object_object_del(msg.get(), "powerOffCmd");
    back = zeroed<third_aud_dev_cfg>();
    ASSERT_EQ(ParseSrvThirdAudCfgJson(msg.get(), &back), 0);
    EXPECT_EQ(back.system_cmd_pwroff[0], 0);

    // Unlike the recorder parser, this one refuses a missing key without printing anything.
    for (const char* key : {"checkBit", "dataBit", "baudRate", "mainEnable", "mainVolDown", "micEnable", "micPwron"}) {
        auto m = parse_json(text);
        json_object_object_del(m.get(), key);
        EXPECT_EQ(captured([&] { return ParseSrvThirdAudCfgJson(m.get(), &back); }), -1) << key;
        EXPECT_EQ(out, "");
    }
}

TEST_F(CfgJsonTest, EqualiserNeedsSixFullBandsAndKeepsNegativeGain)
{
    cnt_5g_mic_cfg mic = zeroed<cnt_5g_mic_cfg>();
    mic.ffpEnable = 1;
    for (int i = 0; i < 6; ++i) {
        mic.bandCfg[i].enable = static_cast<uint8_t>(i & 1);
        mic.bandCfg[i].type = static_cast<uint8_t>(i);
        mic.bandCfg[i].frequency = static_cast<uint16_t>(100 * (i + 1));
        // Band 2 gets a negative gain so that reading it back as an unsigned value would show.
        mic.bandCfg[i].gain = i == 2 ? -6 : 10 * i;
        mic.bandCfg[i].q = 7;
    }
    save_sys_5g_mic_cfg(&mic);
    std::string text = printed(Gen5gMicEqCfgJson());
    EXPECT_EQ(text, R"({ "primative": "EqConfig", "items": [ )"
                    R"({ "enable": 0, "type": 0, "frequency": 100, "gain": 0, "qx": 7 }, )"
                    R"({ "enable": 1, "type": 1, "frequency": 200, "gain": 10, "qx": 7 }, )"
                    R"({ "enable": 0, "type": 2, "frequency": 300, "gain": -6, "qx": 7 }, )"
                    R"({ "enable": 1, "type": 3, "frequency": 400, "gain": 30, "qx": 7 }, )"
                    R"({ "enable": 0, "type": 4, "frequency": 500, "gain": 40, "qx": 7 }, )"
                    R"({ "enable": 1, "type": 5, "frequency": 600, "gain": 50, "qx": 7 } ] })");

    cnt_5g_mic_cfg back = zeroed<cnt_5g_mic_cfg>();
    ASSERT_EQ(ParseSrv5gMicEqCfgJson(parse_json(text).get(), &back), 0);
    EXPECT_TRUE(same_bytes(back, mic));    // ffpEnable comes from the store
    EXPECT_EQ(+back.bandCfg[2].gain, -6);  // by value: the record is packed

    auto five = parse_json(text);
    // Drops one element at index 5, the last of the six, leaving five complete bands.
    json_object_array_del_idx(json_object_object_get(five.get(), "items"), 5, 1);
    EXPECT_EQ(ParseSrv5gMicEqCfgJson(five.get(), &back), -1);
    auto seven = parse_json(text);
    json_object_array_add(json_object_object_get(seven.get(), "items"), json_object_new_object());
    EXPECT_EQ(ParseSrv5gMicEqCfgJson(seven.get(), &back), -1);
    auto noQ = parse_json(text);
    // The count is still six here, so the refusal comes from the one band without its qx value.
    json_object_object_del(json_object_array_get_idx(json_object_object_get(noQ.get(), "items"), 3), "qx");
    EXPECT_EQ(ParseSrv5gMicEqCfgJson(noQ.get(), &back), -1);
}

}  // namespace
