// advancedset and advancedget behind the web server: the two records sent for
// a form and its RF-link text, the refused texts, and the answer built from
// the stored record and the RF-link files (with the older file migrated).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/web/cgi/advanced_form_model.h"
#include "tests/web/cgi/golden_text.h"
#include "tests/web/cgi/pages_fixture.h"

namespace {

const char* const kAdv = "/opt/smp86xx/sysAdvCfg";
const char* const kRf32 = "/opt/smp86xx/config/rf32ChannelLinkJson";
const char* const kRfOld = "/opt/smp86xx/rfLinkJson";

// {"ifconfig":{"2":"<16 digits>",...,"<last>":"<16 digits>",}}
std::string rf_text(int last)
{
    std::string t = "{\"ifconfig\":{";
    for (int c = 2; c <= last; ++c) t += "\"" + std::to_string(c) + "\":\"0000000000000000\",";
    return t + "}}";
}

using AdvancedPage = PagesTest;

// The two datagrams of a successful advancedset.
std::vector<std::string> send_advanced(const std::string& form)
{
    DatagramSink sink;
    EXPECT_TRUE(sink.bound());
    Reply r = PagesTest::post("advancedset", form);
    EXPECT_EQ(r.code, "200");
    EXPECT_EQ(r.body, kOk);
    std::vector<std::string> got = sink.drain();
    EXPECT_EQ(got.size(), 2u);
    got.resize(2);
    return got;
}

}  // namespace

TEST_F(AdvancedPage, OneRfChannelAndTheMicrophoneNumber)
{
    auto got = send_advanced("rf_link={\"ifconfig\":{\"5\":\"1111050600110000\"}}&mic_num=1");
    // lcdSrc 1 (index 0 + 1), micNum 2, micDisDspF 1 (the DSP box unchecked).
    const std::string adv = Image(256).u8(17, 5).u8(33, 6).u8(44, 1).u8(88, 2).u8(92, 1).str();
    EXPECT_EQ(hex_of(got[0]), hex_of("\x05" + adv));
    const std::string rf = Image(104)
                               .u32(0, 0x20)
                               .u32(4, 0x20)
                               .u32(40, 0x20)
                               .u32(80, 0x20)
                               .u32(88, 0x20)
                               .u32(92, 0x20)
                               .u8(13, 5)
                               .u8(53, 6)
                               .str();
    EXPECT_EQ(hex_of(got[1]), hex_of("\x0C" + rf));
}

TEST_F(AdvancedPage, ChannelsFrom16OnOnlyInTheRfRecord)
{
    const std::string adv = Image(256).u8(44, 1).u8(88, 1).u8(92, 1).str();
    struct Case {
        const char* rfLink;
        std::string rf;
    };
    const Case cases[] = {
        {"{\"ifconfig\":{\"20\":\"0000050600000000\"}}", Image(104).u8(28, 5).u8(68, 6).str()},
        {"{\"ifconfig\":{}}", std::string(104, '\0')},
        // Channels 0, 1 and 32 do not exist; a word that is no text is skipped.
        {"{\"ifconfig\":{\"0\":\"1111\",\"1\":\"1111\",\"32\":\"1111\",\"7\":17}}", std::string(104, '\0')},
        // Member names without regard to case; a short word fills the first bytes.
        {"{\"IFCONFIG\":{\"31\":\"01\"}}", Image(104).u32(0, 0x80000000u).str()},
    };
    for (const Case& c : cases) {
        auto got = send_advanced(std::string("rf_link=") + c.rfLink);
        EXPECT_EQ(hex_of(got[0]), hex_of("\x05" + adv)) << c.rfLink;
        EXPECT_EQ(hex_of(got[1]), hex_of("\x0C" + c.rf)) << c.rfLink;
    }
}

TEST_F(AdvancedPage, EveryFieldInItsPlace)
{
    auto got = send_advanced(full_advanced_form());
    EXPECT_EQ(hex_of(got[0]), hex_of("\x05" + full_advanced_record()));
    EXPECT_EQ(hex_of(got[1]), hex_of("\x0C" + full_advanced_rf_record()));
}

TEST_F(AdvancedPage, RefusedRfLinkTextsSendNothing)
{
    const std::string cases[] = {
        "mic_num=1",                               // missing
        "rf_link=",                                // empty
        "rf_link=" + std::string(900, '{'),        // 900 characters
        "rf_link={\"ifconfig\":{\"2\":\"00\",}}",  // the stored form's trailing comma
        "rf_link={\"interfaces\":{}}",             // no "ifconfig"
        "rf_link=[1,2]",                           //
    };
    for (const std::string& form : cases) {
        DatagramSink sink;
        Reply r = post("advancedset", form);
        EXPECT_EQ(r.body, kFailed) << form;
        EXPECT_TRUE(sink.drain(200).empty()) << form;
    }
    CgiRun run = run_cgi_get("advancedset", root_->path(), "rf_link=nonsense");
    EXPECT_EQ(run.status, 1);
}

TEST_F(AdvancedPage, DefaultsWithoutFilesAndNothingWritten)
{
    Reply r = get("advancedget");
    EXPECT_EQ(r.code, "200");
    expect_golden(r.body, "advancedget_default.txt");
    const std::string tail = ",\"rflink\" :" + rf_text(31) + "}";
    EXPECT_EQ(rf_text(31).size(), 727u);
    EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail);
    EXPECT_FALSE(exists(kRf32));
}

TEST_F(AdvancedPage, StoredRecordPrintedBack)
{
    // The full form's record, with a 30-channel file of the main program's layout.
    root_->write(kAdv, full_advanced_record());
    std::string rf = rf_text(31);
    rf.replace(rf.find("\"3\":\"") + 5, 16, "0101020300000000");
    root_->write(kRf32, rf + std::string(900 - rf.size(), '\0'));
    Reply r = get("advancedget");
    expect_golden(r.body, "advancedget_stored.txt");
}

TEST_F(AdvancedPage, StoredValuesNormalised)
{
    struct Case {
        size_t at;
        uint8_t value;
        const char* member;
    };
    const Case cases[] = {
        {44, 5, "\"lcd_dev\":\"0\""},      {44, 3, "\"lcd_dev\":\"2\""},          {88, 2, "\"mic_num\":\"1\""},
        {88, 0, "\"mic_num\":\"0\""},      {46, 3, "\"icpoweroffdelay\":\"5\""},  {0, 0, "\"extpwrdelay\":\"120\""},
        {139, 2, "\"sysLogEnable\":\"\""}, {92, 1, "\"wirelessMicUseDsp\":\"\""},
    };
    for (const Case& c : cases) {
        root_->write(kAdv, Image(256).u8(0, 1).u8(46, 9).u8(c.at, c.value).str());
        Reply r = get("advancedget");
        EXPECT_NE(r.body.find(c.member), std::string::npos) << c.member << "\n" << r.body;
    }
    // A phone number filling its field is read no further; a quote is escaped.
    root_->write(kAdv, Image(256).bytes(69, "12\"4567890123456").u8(85, '9').str());
    EXPECT_NE(get("advancedget").body.find(",\"phonenumber\":\"12\\\"4567890123456\","), std::string::npos);
}

TEST_F(AdvancedPage, OlderRfFileMigratedOnce)
{
    std::string old = rf_text(15);
    ASSERT_EQ(old.size(), 343u);
    old.replace(old.find("\"3\":\"") + 5, 16, "1100000000000000");
    root_->write(kRfOld, old);

    Reply r = get("advancedget");
    const std::string dft = rf_text(31);
    const std::string text = old.substr(0, 340) + dft.substr(340);
    ASSERT_EQ(dft.substr(340, 6), ",\"16\":");
    EXPECT_EQ(root_->read(kRf32), text + std::string(173, '\0'));
    EXPECT_EQ(r.body.substr(r.body.size() - text.size() - 1), text + "}");

    // Later runs read the new file, at most 900 bytes of it.
    root_->write(kRfOld, rf_text(15));
    EXPECT_EQ(get("advancedget").body, r.body);
    root_->write(kRf32, std::string(1000, 'r'));
    r = get("advancedget");
    EXPECT_EQ(r.body.substr(r.body.size() - 912), ",\"rflink\" :" + std::string(900, 'r') + "}");
}

TEST_F(AdvancedPage, OlderRfFileOfAnotherLayoutLeftAlone)
{
    const std::string full = rf_text(15);
    const std::string cases[] = {
        full.substr(0, 200),                           // torn
        full.substr(0, 100) + "G" + full.substr(101),  // not a hexadecimal digit
        full + " ",                                    // longer
        std::string("{\"ifconfig\":{\"2\":\"1\",}}"),  // short words
    };
    for (const std::string& old : cases) {
        root_->write(kRfOld, old);
        Reply r = get("advancedget");
        EXPECT_EQ(r.body.substr(r.body.size() - 728), rf_text(31) + "}");
        EXPECT_FALSE(exists(kRf32));
        EXPECT_EQ(root_->read(kRfOld), old);
    }
}

TEST_F(AdvancedPage, RfFileThatCannotBeReadIsAFailure)
{
    ASSERT_EQ(proc_run({"mkdir", "-p", root_->at(kRf32)}), 0);
    CgiRun run = run_cgi_get("advancedget", root_->path(), "");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "Content-type: text/plain\r\n\r\n" + kFailed);
    ASSERT_EQ(proc_run({"rmdir", root_->at(kRf32)}), 0);
}
