// recorderset, recorderget, extaudioset and extaudioget behind the web
// server: the records written and sent for a form, the file that cannot be
// written, and the key lists of stored, short and missing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/web/cgi/golden_text.h"
#include "tests/web/cgi/pages_fixture.h"

namespace {

// Sends forms to the setting programs and checks one record in two places: the file in the board
// root and the datagram, which carries the same bytes behind a leading type byte. Expected records
// are built by offset, with each command in a 32-byte slot of one count byte and up to 31 data
// bytes. The reading programs are then checked against those records, against damaged or short
// files and against none at all.
const char* const kRec = "/opt/smp86xx/thirdReccfg";
const char* const kAud = "/opt/smp86xx/config/thirdAudCfg";

using RecorderAudioPage = PagesTest;

// Both ends are included, two digits a byte: hex_digits(1, 2) gives "0102". Values must stay
// within 0 to 255, as d holds two digits and the NUL.
std::string hex_digits(int from, int to)
{
    std::string t;
    for (int b = from; b <= to; ++b) {
        char d[3];
        std::snprintf(d, sizeof d, "%02X", b);
        t += d;
    }
    return t;
}

// The datagram of a successful setting program.
std::string send_one(const std::string& program, const std::string& form)
{
    // Bound before the post, so that the datagram has a receiver when the program sends it.
    DatagramSink sink;
    EXPECT_TRUE(sink.bound());
    Reply r = PagesTest::post(program, form);
    EXPECT_EQ(r.body, kOk) << program;
    std::vector<std::string> got = sink.drain();
    EXPECT_EQ(got.size(), 1u) << program;
    // An empty string after a failed count lets the caller's comparison fail instead of indexing
    // an empty vector.
    return got.empty() ? std::string() : got[0];
}

}  // namespace

TEST_F(RecorderAudioPage, RecorderFormWrittenAndSent)
{
    // 64 digits: 63 are read, 62 packed.
    const std::string form =
        "recenable=on&rec_type=%E5%BD%95%E6%92%AD+R1&check_bit=2&data_bit=2&stop_bit=1"
        "&open_cmd=" +
        hex_digits(0, 31) +
        "&close_cmd=0A1b&start_cmd=ABC&stop_cmd=12+34"
        "&pause_cmd=&resume_cmd=AB0";
    const std::string dgram = send_one("recorderset", form);
    std::vector<uint8_t> open;
    for (int b = 0; b < 31; ++b) open.push_back(static_cast<uint8_t>(b));
    // Digits are packed in pairs and a last single digit makes a byte of its own, so ABC gives AB
    // 0C. A lone final 0 adds none: AB0 gives just AB. In "12+34" the plus is a space that pairs
    // with the 3, which gives 12 03 04.
    const std::string rec = Image(1024)
                                .bytes(0, "\xC2\xBC\xB2\xA5 R1")  // GB2312
                                .slot(32, open)
                                .slot(64, {0x0A, 0x1B})
                                .slot(96, {0xAB, 0x0C})
                                .slot(128, {0x12, 0x03, 0x04})
                                .slot(192, {0xAB})
                                .u8(224, 1)
                                .u8(225, 2)
                                .u8(226, 1)  // data_bit 2 is no choice of two
                                .str();
    EXPECT_EQ(hex_of(dgram), hex_of("\x06" + rec));
    EXPECT_EQ(root_->read(kRec), rec);

    // Reading back reverses both conversions: the packed bytes become 62 digits and the GB2312
    // name becomes UTF-8 again.
    Reply r = get("recorderget");
    EXPECT_NE(r.body.find(",\"open_len\":\"31\",\"open_cmd\":\"" + hex_digits(0, 30) + "\""), std::string::npos)
        << r.body;
    EXPECT_NE(r.body.find(",\"rec_type\":\"\xE5\xBD\x95\xE6\x92\xAD R1\""), std::string::npos) << r.body;
    // No baud rate sent: stored 0, printed as the default 5.
    EXPECT_NE(r.body.find(",\"baund_rate\":\"5\""), std::string::npos) << r.body;
}

TEST_F(RecorderAudioPage, RecorderTypeCutTo30Characters)
{
    const std::string dgram = send_one("recorderset", "rec_type=" + std::string(31, 'x'));
    // Skips the type byte. The name field has 32 bytes, so 30 characters leave two zeros at its
    // end.
    EXPECT_EQ(dgram.substr(1, 32), std::string(30, 'x') + std::string(2, '\0'));
}

TEST_F(RecorderAudioPage, FileThatCannotBeWrittenSendsNothing)
{
    for (const char* path : {kRec, kAud}) {
        // A directory at the file's path makes the write fail, even for root.
        ASSERT_EQ(proc_run({"mkdir", "-p", root_->at(path)}), 0);
        // Compares pointers, not text, which works because the loop takes its values from these
        // same constants.
        const std::string program = path == kRec ? "recorderset" : "extaudioset";
        DatagramSink sink;
        // One form serves both programs, with a command field for each. Running without the server
        // makes the exit status visible.
        CgiRun run = run_cgi_get(program, root_->path(), "open_cmd=01&main_cmd_pwron=01");
        EXPECT_EQ(run.status, 1) << program;
        EXPECT_EQ(run.out, "Content-type: text/plain\r\n\r\n" + kFailed) << program;
        EXPECT_TRUE(sink.drain(200).empty()) << program;
        // The unlink in SetUp would leave the directory in place for later tests.
        ASSERT_EQ(proc_run({"rmdir", root_->at(path)}), 0);
    }
}

TEST_F(RecorderAudioPage, RecorderGetOfAStoredRecord)
{
    // A type name filling its field, a quote in it, a damaged count.
    root_->write(kRec, Image(1024)
                           .bytes(0, "Rec\"" + std::string(28, 'y'))
                           .slot(32, {0xFE})
                           .u8(64, 200)
                           .bytes(65, std::string(40, '\x11'))
                           .u8(229, 1)
                           .u8(228, 11)
                           .u8(225, 1)
                           .u8(226, 2)
                           .u8(227, 1)
                           .str());
    expect_golden(get("recorderget").body, "recorderget_stored.txt");
    // A short file gives the zero record with the default baud rate.
    root_->write(kRec, "short");
    const std::string body = get("recorderget").body;
    EXPECT_EQ(body.rfind("{\"success\":\"true\",\"recenable\":\"\",\"linkenable\":\"\",\"rec_type\":\"\","
                         "\"check_bit\":\"0\",\"data_bit\":\"0\",\"stop_bit\":\"0\",\"baund_rate\":\"5\",",
                         0),
              0u)
        << body;
}

TEST_F(RecorderAudioPage, ExternalAudioFormWrittenAndSent)
{
    std::string form = "check_bit=1&baud_rate=7&main_enable=on&stop_bit=2&data_bit=1";
    const char* const fields[] = {"system_cmd_pwron", "system_cmd_pwroff", "main_cmd_pwron",    "main_cmd_mute",
                                  "main_cmd_unmute",  "main_cmd_vol_up",   "main_cmd_vol_down", "mic_cmd_pwron",
                                  "mic_cmd_mute",     "mic_cmd_unmute",    "mic_cmd_vol_up",    "mic_cmd_vol_down"};
    // Offsets matching fields by index, so the two lists must keep the same order. The record has
    // the system commands last, at 326 and 358, though the form sends them first; 358 plus 32 ends
    // the record at 390.
    const size_t slots[] = {326, 358, 5, 37, 69, 101, 133, 166, 198, 230, 262, 294};
    Image aud(390);
    aud.u8(0, 1).u8(3, 7).u8(4, 1);  // stop and data bits always 0
    for (int i = 0; i < 12; ++i) {
        form += std::string("&") + fields[i] + "=" + hex_digits(i + 1, i + 2);
        // Field i holds the bytes i+1 and i+2, so no two slots are alike and a swapped pair would
        // show.
        aud.slot(slots[i], {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2)});
    }
    const std::string dgram = send_one("extaudioset", form);
    EXPECT_EQ(hex_of(dgram), hex_of("\x0D" + aud.str()));
    EXPECT_EQ(root_->read(kAud), aud.str());
    expect_golden(get("extaudioget").body, "extaudioget_stored.txt");
}

TEST_F(RecorderAudioPage, ExternalAudioGetWithoutAndWithShortFiles)
{
    expect_golden(get("extaudioget").body, "extaudioget_default.txt");
    // What part of the file is there stays; the last slot's damaged count
    // prints 31 bytes, the slot's own.
    root_->write(kAud, Image(390).u8(0, 2).u8(4, 1).u8(358, 255).bytes(359, std::string(31, '\x22')).str());
    const std::string body = get("extaudioget").body;
    EXPECT_NE(body.find(",\"system_cmd_pwroff_len\":\"31\",\"system_cmd_pwroff\":\"" + std::string(62, '2') + "\""),
              std::string::npos)
        << body;
    // One byte covers just the check bit. The baud rate lies beyond the end of the file and prints
    // as 11, its default, not as 0.
    root_->write(kAud, std::string(1, '\x01'));
    EXPECT_EQ(
        get("extaudioget")
            .body.rfind(
                "{\"success\":\"true\",\"check_bit\":\"1\",\"data_bit\":\"0\",\"stop_bit\":\"0\",\"baud_rate\":\"11\",",
                0),
        0u);
}
