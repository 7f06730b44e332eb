// The CGI common library: status replies, record files, enable texts,
// character sets, the settings datagram, command slots and key lists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/records/cmd_slot.h"
#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/web/cgi/cgi_support.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/form_fields.h"
#include "web/cgi/common/key_list.h"

namespace {

// Calls the CGI helper functions directly in the test process. What they print is caught by
// captured(), which points the global cgiOut at a memory stream while a function runs; file
// helpers work under a temporary board root, and datagrams are collected by a sink in the test's
// own network namespace. Buffers are filled with a marker before many of the calls, so that a
// missing write or one past the end shows up in the comparison.
const char kHeader[] = "Content-type: text/plain\r\n\r\n";

// Runs f with cgiOut going to a memory stream; returns what it printed.
template <typename F>
std::string captured(F f)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    FILE* old = cgiOut;
    // cgiOut is a global, so the old stream is put back before this one is closed; later prints
    // must not reach a closed stream.
    cgiOut = mem;
    f();
    cgiOut = old;
    // The buffer and length of open_memstream are valid only after a flush or close, so the copy
    // has to come after this line. The buffer then belongs to the caller, who frees it.
    std::fclose(mem);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

TEST(CgiCommon, ResponsePrint)
{
    struct Case {
        cgi_result_t res;
        const char* msg;
        std::string body;
    };
    // The message member appears only when a message is given. With code 9 the opening is left out
    // but the closing brace is still printed.
    const std::vector<Case> cases = {
        {CGI_SUCCESS, nullptr, "{\"success\":\"true\"}"},
        {CGI_READ_FILE_FAILED, nullptr, "{\"success\":\"false\"}"},
        {CGI_NET_ADDR_ERROR, nullptr, "{\"success\":\"false\"}"},
        {CGI_SUCCESS, "abc", "{\"success\":\"true\",\"msg\":\"abc\"}"},
        {static_cast<cgi_result_t>(9), nullptr, "}"},  // no opening text for other codes
        // A message is escaped, never taken as a format.
        {CGI_FAILED, "a\"b\\%s\n", "{\"success\":\"false\",\"msg\":\"a\\\"b\\\\%s\\u000a\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captured([&] { cgi_response_print(c.res, c.msg); }), kHeader + c.body) << c.res;
    }
}

TEST(CgiCommon, ReadAndWriteWholeRecords)
{
    TempBoardRoot root;
    const std::string rec(300, 'r');
    ASSERT_EQ(cgi_write_file("/opt/smp86xx/config/x", rec.data(), rec.size()), CGI_SUCCESS);
    EXPECT_EQ(root.read("/opt/smp86xx/config/x"), rec);
    struct stat st;
    ASSERT_EQ(stat(root.at("/opt/smp86xx/config/x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A shorter write replaces the whole file ("w+b"), with no old tail left.
    ASSERT_EQ(cgi_write_file("/opt/smp86xx/config/x", "ab", 2), CGI_SUCCESS);
    EXPECT_EQ(root.read("/opt/smp86xx/config/x"), "ab");

    // The dots show how far a read got: asking for 4 bytes of a 2-byte file leaves the last two
    // dots in place.
    char buf[4] = {'.', '.', '.', '.'};
    EXPECT_EQ(cgi_read_file("/opt/smp86xx/config/x", buf, 2), CGI_SUCCESS);
    EXPECT_EQ(cgi_read_file("/opt/smp86xx/config/x", buf, 4), CGI_WRITE_FILE_FAILED) << "short file";
    EXPECT_EQ(std::string(buf, 4), "ab..") << "the bytes read stay";
    EXPECT_EQ(cgi_read_file("/opt/smp86xx/config/none", buf, 4), CGI_OPEN_FILE_FAILED);

    // A folder in the way of the file: nothing written, open failure.
    root.write("/opt/smp86xx/config/dir/f", "x");
    EXPECT_EQ(cgi_write_file("/opt/smp86xx/config/dir", "ab", 2), CGI_OPEN_FILE_FAILED);
}

TEST(CgiCommon, EnableTexts)
{
    EXPECT_STREQ(int2enable(0), "disable");
    EXPECT_STREQ(int2enable(1), "enable");
    // Any value other than 0 counts as enabled, not just 1.
    EXPECT_STREQ(int2enable(-3), "enable");
    EXPECT_STREQ(enable_strs[0], "disable");
    EXPECT_STREQ(enable_strs[1], "enable");
}

TEST(CgiCommon, SettingsDatagram)
{
    // A socket stays in the namespace it was created in, so this must come before the sink is
    // bound.
    ASSERT_TRUE(enter_own_net_ns()) << "needs root for a network namespace";
    DatagramSink sink;
    ASSERT_TRUE(sink.bound());

    std::vector<uint8_t> rec(1024);
    // The pattern wraps at 256 (i = 37 gives 259, stored as 3) and repeats only after 256 bytes,
    // so shifted or lost bytes would show.
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(i * 7);
    // 1024 bytes is the largest record that is sent; the call with 1025 below sends nothing.
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_TRD_REC_CFG, rec.data(), 1024);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_PC_LINK, nullptr, 0);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_DSP_AUD, nullptr, 65);  // no record: the type byte alone
    std::vector<uint8_t> tooBig(1025, 1);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_SYS_CFG, tooBig.data(), 1025);  // refused

    std::vector<std::string> got = sink.drain();
    // Four calls give three datagrams. Each is a type byte followed by the record, so the first
    // one is 1025 bytes long.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(1, '\x06') + std::string(rec.begin(), rec.end()));
    EXPECT_EQ(got[1], std::string(1, '\x01'));
    EXPECT_EQ(got[2], std::string(1, '\x02'));
}

TEST(CgiCharset, ConvertsAndCutsWithZeros)
{
    // "教室" in UTF-8 and GB2312.
    const std::string utf = "\xE6\x95\x99\xE5\xAE\xA4";
    // Each character takes three bytes in UTF-8 and two here.
    const std::string gb = "\xBD\xCC\xCA\xD2";
    char field[8];
    std::memset(field, 'x', sizeof field);
    // The length includes the closing zero. The four converted bytes leave half of the 8-byte
    // field, which must be filled with zeros over the old 'x'.
    EXPECT_EQ(u2g(utf.c_str(), utf.size() + 1, field, sizeof field), 0);
    EXPECT_EQ(std::string(field, 8), gb + std::string(4, '\0'));

    char out[5];
    std::memset(out, 'x', sizeof out);
    // Both characters would need six bytes and five are there: the first is kept whole, the second
    // is not started, and the rest becomes zeros.
    EXPECT_EQ(g2u(gb.c_str(), gb.size(), out, sizeof out), -1) << "room for one character only";
    EXPECT_EQ(std::string(out, 5), "\xE6\x95\x99" + std::string(2, '\0'));

    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(code_convert("no-such-set", "utf-8", "a", 1, out, sizeof out), -1);
    EXPECT_EQ(std::string(out, 5), "xxxxx") << "no converter: the field is left untouched";
}

TEST(CgiCmdSlot, PackingTable)
{
    struct Case {
        const char* text;
        size_t slot;
        // The most digits taken from the text: two for each byte after the count, so a 32-byte
        // slot holds 62.
        size_t digits;
        std::vector<uint8_t> bytes;  // count, then the command
    };
    // The table keeps c_str() pointers, so this string and the longer one below must outlive it.
    const std::string seventy(70, '1');
    std::vector<uint8_t> seventyBytes(1, 31);
    seventyBytes.insert(seventyBytes.end(), 31, 0x11);  // the first 62 digits
    const std::string many(130, '2');
    std::vector<uint8_t> manyBytes(1, 63);
    manyBytes.insert(manyBytes.end(), 63, 0x22);  // the first 126 digits
    // Digits are packed two to a byte, high half first. "ABC" leaves C alone in the low half of a
    // last byte, 0x0C. "12 34" pairs as 1-2, blank-3 and 4 alone, hence three bytes. In the last
    // row 22 digits are cut to 18, which gives 9 bytes.
    const std::vector<Case> cases = {
        {"0A1b", 32, 62, {2, 0x0A, 0x1B}},
        {"ABC", 32, 62, {2, 0xAB, 0x0C}},
        {"AB0", 32, 62, {1, 0xAB}},                // a last odd digit 0 is dropped
        {"12 34", 32, 62, {3, 0x12, 0x03, 0x04}},  // the blank is a zero digit and shifts the pairs
        {"", 32, 62, {0}},
        {seventy.c_str(), 32, 62, seventyBytes},
        {many.c_str(), 64, 126, manyBytes},
        {"0102030405060708090A0B", 10, 18, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        // Four bytes more than the slot, so a write past its end can be seen without leaving the
        // vector.
        std::vector<uint8_t> slot(c.slot + 4, 0xEE);
        EXPECT_EQ(cmd_slot_pack(slot.data(), c.slot, c.text, c.digits), c.bytes[0]) << c.text;
        // Bytes after the command must be zero, so the packing has to clear the 0xEE left in the
        // rest of the slot.
        std::vector<uint8_t> expect(c.slot, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), expect.begin());
        EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.begin() + c.slot), expect) << c.text;
        EXPECT_EQ(slot[c.slot], 0xEE) << "nothing written past the slot: " << c.text;
    }
}

TEST(CgiCmdSlot, PrintedAsUpperCasePairs)
{
    // The count decides the length, so the final zero byte is printed as "00" and not taken as an
    // end.
    uint8_t slot[64] = {3, 0x0A, 0xbc, 0x00};
    EXPECT_EQ(covert_cmd_to_string(slot, sizeof slot), "0ABC00");
    slot[0] = 0;
    EXPECT_EQ(covert_cmd_to_string(slot, sizeof slot), "");
    // A damaged count reads no further than the slot, and prints as its capacity.
    uint8_t small[4] = {200, 1, 2, 3};
    EXPECT_EQ(covert_cmd_to_string(small, sizeof small), "010203");
    EXPECT_EQ(captured([&] { cgi_print_cmd_slot("a_len", "a_cmd", small, sizeof small); }),
              ",\"a_len\":\"3\",\"a_cmd\":\"010203\"");
}

TEST(CgiKeyList, ValuesAreEscapedStrings)
{
    const char field[4] = {'a', '"', 'b', 'c'};  // not terminated: read to the field size only
    std::string out = captured([&] {
        cgi_key_list_begin();
        cgi_print_key("t", field, sizeof field);
        cgi_print_key("u", "\\\t%n");
        // The largest unsigned 32-bit value, which must not come out as -1.
        cgi_print_key_num("n", 4294967295LL);
        cgi_print_key_flag("on", true);
        cgi_print_key_flag("off", false);
        cgi_key_list_end();
    });
    EXPECT_EQ(out, std::string(kHeader) +
                       "{\"success\":\"true\",\"t\":\"a\\\"bc\",\"u\":\"\\\\\\u0009%n\",\"n\":\"4294967295\","
                       "\"on\":\"on\",\"off\":\"\"}");
}

TEST(CgiKeyList, DataReplyCarriesTheFileAsItIs)
{
    // The %s and the comma before the brace show that the text is copied, neither used as a format
    // nor parsed as JSON.
    const std::string json = "{\"timeServerAddr\":\"%s\",}\n";
    EXPECT_EQ(captured([&] { cgi_data_reply_print("\"net\" : ", json.data(), json.size()); }),
              std::string(kHeader) + "{ \"success\" : \"true\", \"net\" : " + json + "}");
}

TEST(CgiFormFields, DottedAddressesAreReadStrictly)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t host;
    };
    // Four parts of one to three digits, each at most 255. "1.2.3.0255" is refused for its fourth
    // digit, as its value would be in range.
    const Case cases[] = {
        {"192.168.1.10", true, 0xC0A8010A},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"010.001.000.009", true, 0x0A010009},  // decimal, never octal
        {"", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.0255", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"127.1", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"1..2.3", false, 0},
        {"1.2.3.-4", false, 0},
    };
    for (const Case& c : cases) {
        // A refused text must leave the caller's value alone, so this marker has to survive.
        uint32_t host = 0x5A5A5A5A;
        EXPECT_EQ(ip_text_to_host(c.text, &host), c.ok) << c.text;
        EXPECT_EQ(host, c.ok ? c.host : 0x5A5A5A5Au) << c.text;
    }
}
