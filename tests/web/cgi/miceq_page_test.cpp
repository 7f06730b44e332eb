// miceqset and miceqget behind the web server: the equaliser record built
// from the page's JSON text, the text stored as it came, refused texts, and
// the text or its default printed back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/web/cgi/pages_fixture.h"

namespace {

// Posts equaliser texts to miceqset, checks the datagram it sends and the file it stores, and
// reads the file back through miceqget. The datagram is the type byte 0x0E and a 55-byte record:
// one ffp byte and six bands of nine bytes, placed by id. Expected records are put together with
// band() and record(). The stored file is the posted text itself, not the record, and miceqget
// prints that text, or a default when no file exists, inside its reply.
const char* const kMicJson = "/opt/smp86xx/config/micParaJsonCfg";

using MicEqPage = PagesTest;

// One band of the record: enable, type, frequency, gain, q.
std::string band(uint8_t enable, uint8_t type, uint16_t freq, int32_t gain, uint8_t q)
{
    // The frequency goes low byte first, so 1000 is E8 03. Gain and q are given here as the record
    // holds them, in tenths.
    return Image(9)
        .u8(0, enable)
        .u8(1, type)
        .u8(2, static_cast<uint8_t>(freq))
        .u8(3, static_cast<uint8_t>(freq >> 8))
        .u32(4, static_cast<uint32_t>(gain))
        .u8(8, q)
        .str();
}

// Joins the bands in the order given and neither pads nor checks them, so a caller passes all six
// to get a full record.
std::string record(uint8_t ffp, const std::vector<std::string>& bands)
{
    std::string r(1, static_cast<char>(ffp));
    for (const std::string& b : bands) r += b;
    return r;
}

// The expected content of a band that the text does not set. Built by count, since a string made
// from a literal of zeros would be empty.
const std::string kZeroBand(9, '\0');

}  // namespace

TEST_F(MicEqPage, OneBandSentAndTheTextStored)
{
    const std::string text =
        "{\"ffp_enable\":1,\"dsp_eq_cfg\":[{\"id\":2,\"enable\":1,\"type\":3,\"frequency\":1000,\"gain\":-3.25,"
        "\"q\":1.44}]}";
    DatagramSink sink;
    Reply r = post("miceqset", "micpara=" + text);
    EXPECT_EQ(r.body, kOk);
    const std::vector<std::string> got = sink.drain();
    ASSERT_EQ(got.size(), 1u);
    // Id 2 puts two empty bands (18 bytes) before this one and three (27 bytes) after it. Gain
    // -3.25 becomes -32.5 tenths and is cut toward zero to -32, E0 FF FF FF; q 1.44 becomes 14,
    // 0E.
    const std::string want =
        "\x0E\x01" + std::string(18, '\0') + "\x01\x03\xE8\x03\xE0\xFF\xFF\xFF\x0E" + std::string(27, '\0');
    EXPECT_EQ(hex_of(got[0]), hex_of(want));
    EXPECT_EQ(root_->read(kMicJson), text);
    EXPECT_EQ(get("miceqget").body, kDataOpening + "\"data\" :" + text + "}");
}

TEST_F(MicEqPage, BandsTable)
{
    struct Case {
        const char* what;
        std::string text;
        std::string rec;
    };
    std::string eight = "{\"ffp_enable\":0,\"dsp_eq_cfg\":[";
    // Element i has id 7 - i, so the first six carry ids 7 to 2. Ids 5 to 2 fill their bands,
    // while ids 1 and 0 come seventh and eighth and leave bands 0 and 1 empty.
    for (int i = 0; i < 8; ++i)
        eight += std::string(i ? "," : "") + "{\"id\":" + std::to_string(7 - i) + ",\"type\":1}";
    eight += "]}";
    // Values are cut to the width of their field: ffp 300 keeps its low byte, 44, and frequency
    // 70000 becomes 4464. A repeated id replaces the whole band, so the earlier enable and gain
    // are gone. A q beyond the range is first held at a 32-bit end and then cut to its low byte:
    // FF at the top, 00 at the bottom.
    const Case cases[] = {
        // Ids 7 to 0: 7 and 6 are skipped, and only the first six elements count.
        {"eight elements", eight,
         record(0, {kZeroBand, kZeroBand, band(0, 1, 0, 0, 0), band(0, 1, 0, 0, 0), band(0, 1, 0, 0, 0),
                    band(0, 1, 0, 0, 0)})},
        {"a repeated id keeps the last",
         "{\"dsp_eq_cfg\":[{\"id\":2,\"enable\":1,\"gain\":5},{\"id\":2,\"type\":4,\"q\":0.7}]}",
         record(0, {kZeroBand, kZeroBand, band(0, 4, 0, 0, 7), kZeroBand, kZeroBand, kZeroBand})},
        {"no bands", "{\"ffp_enable\":300}", record(44, std::vector<std::string>(6, kZeroBand))},
        {"an element without id", "{\"dsp_eq_cfg\":[{\"enable\":1}]}",
         record(0, std::vector<std::string>(6, kZeroBand))},
        // true is 1 where an integer is read, 0 where a number is; texts are 0; names in any case.
        {"member types",
         "{\"FFP_Enable\":true,\"dsp_eq_cfg\":[{\"ID\":0,\"enable\":true,\"type\":\"3\",\"gain\":true,"
         "\"Frequency\":70000,\"q\":25.59}]}",
         record(1, {band(1, 0, 70000 & 0xFFFF, 0, 0xFF), kZeroBand, kZeroBand, kZeroBand, kZeroBand, kZeroBand})},
        // Out of the 32-bit range: held at its ends.
        {"huge values",
         "{\"dsp_eq_cfg\":[{\"id\":0,\"gain\":1e999,\"q\":3e9},{\"id\":1,\"gain\":-1e999,\"q\":-1e999}]}",
         record(0, {band(0, 0, 0, INT32_MAX, 0xFF), band(0, 0, 0, INT32_MIN, 0x00), kZeroBand, kZeroBand, kZeroBand,
                    kZeroBand})},
        {"blanks after the object", "{\"ffp_enable\":2}%20%20", record(2, std::vector<std::string>(6, kZeroBand))},
    };
    for (const Case& c : cases) {
        // A new sink for each row, so the count of one datagram covers this row alone.
        DatagramSink sink;
        Reply r = post("miceqset", "micpara=" + c.text);
        EXPECT_EQ(r.body, kOk) << c.what;
        const std::vector<std::string> got = sink.drain();
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(hex_of(got[0]), hex_of("\x0E" + c.rec)) << c.what;
    }
}

TEST_F(MicEqPage, RefusedTextsWriteAndSendNothing)
{
    const std::string cases[] = {
        "x=1",                                  // missing
        "micpara=",                             // empty
        "micpara=" + std::string(1596, ' '),    // too long
        "micpara={\"ffp_enable\":1",            // not JSON
        "micpara={\"ffp_enable\":1}{\"x\":2}",  // text after the object
        "micpara={\"ffp_enable\":1}%20x",       //
        "micpara=[1,2]",                        // not an object
        "micpara=7",                            //
    };
    for (const std::string& form : cases) {
        DatagramSink sink;
        Reply r = post("miceqset", form);
        EXPECT_EQ(r.body, kFailed) << form;
        EXPECT_TRUE(sink.drain(200).empty()) << form;
        // The rows share one board root, so this also shows that no earlier row left a file.
        EXPECT_FALSE(exists(kMicJson)) << form;
    }
    // Run without the server to see the exit status; %7B is a lone opening brace, which is not
    // complete JSON.
    EXPECT_EQ(run_cgi_get("miceqset", root_->path(), "micpara=%7B").status, 1);
}

TEST_F(MicEqPage, DefaultShortTextAndReadError)
{
    Reply r = get("miceqget");
    const std::string opening = kDataOpening + "\"data\" :";
    ASSERT_EQ(r.body.substr(0, opening.size()), opening);
    // Takes off the opening and the one brace that closes the reply, leaving the default text
    // alone.
    const std::string text = r.body.substr(opening.size(), r.body.size() - opening.size() - 1);
    EXPECT_EQ(text.size(), 409u);
    EXPECT_EQ(text.rfind("{\"ffp_enable\":1,\"dsp_eq_cfg\":[{\"id\":0,\"enable\":0,\"type\":2,\"frequency\":1000,"
                         "\"gain\":0,\"q\":0.7},{\"id\":1,",
                         0),
              0u);
    EXPECT_EQ(text.substr(text.size() - 64),
              "{\"id\":5,\"enable\":0,\"type\":2,\"frequency\":1000,\"gain\":0,\"q\":0.7}]}");
    // Printing the default must not create the file.
    EXPECT_FALSE(exists(kMicJson));

    // A file's text up to its first zero byte, at most 1596 bytes of it.
    root_->write(kMicJson, std::string("{\"a\":\"%s%n\"}\0tail", 17));
    // The first closing brace is the stored object's, the second the reply's. The format marks
    // come back unchanged.
    EXPECT_EQ(get("miceqget").body, opening + "{\"a\":\"%s%n\"}}");
    root_->write(kMicJson, std::string(1600, 'm'));
    // The stored text is not parsed on the way out, so a run of letters is printed like any other.
    EXPECT_EQ(get("miceqget").body, opening + std::string(1596, 'm') + "}");

    ASSERT_EQ(proc_run({"rm", "-f", root_->at(kMicJson)}), 0);
    // A folder at the path makes reading fail although the path exists, which must give an error
    // and not the default. The file has to be removed first, as mkdir refuses an existing path.
    ASSERT_EQ(proc_run({"mkdir", root_->at(kMicJson)}), 0);
    CgiRun run = run_cgi_get("miceqget", root_->path(), "");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "Content-type: text/plain\r\n\r\n" + kFailed);
    ASSERT_EQ(proc_run({"rmdir", root_->at(kMicJson)}), 0);
}
