// systemset run as a CGI program: the four settings datagrams it sends for
// full, empty and partial forms, caught on 127.0.0.1:8306 in the test's own
// network namespace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/web/cgi/cgi_support.h"
#include "tests/web/cgi/system_form_model.h"

namespace {

const std::string kSuccess = "Content-type: text/plain\r\n\r\n{\"success\":\"true\"}";

class SystemSet : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(enter_own_net_ns()) << "needs root for a network namespace"; }

    // Runs systemset with the query; its answer must be success.
    std::vector<std::string> send(const std::string& query)
    {
        DatagramSink sink;
        EXPECT_TRUE(sink.bound());
        CgiRun r = run_cgi_get("systemset", root_.path(), query);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kSuccess);
        return sink.drain();
    }

    TempBoardRoot root_;
};

void expect_datagrams(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(hex_of(got[i]), hex_of(want[i])) << "datagram " << i;
}

// n times "教" (GB2312 BD CC), percent-encoded after the prefix.
std::string wide_field(const std::string& prefix, int n)
{
    std::string q = prefix;
    for (int i = 0; i < n; ++i) q += "%E6%95%99";
    return q;
}

std::string gb_wide(const std::string& prefix, int n)
{
    std::string gb = prefix;
    for (int i = 0; i < n; ++i) gb += "\xbd\xcc";
    return gb;
}

}  // namespace

TEST_F(SystemSet, FullFormSendsProjectorsMainAndScreens)
{
    expect_datagrams(send(full_system_form()), full_form_datagrams());
}

TEST_F(SystemSet, EmptyForm)
{
    const std::string prj(464, '\0');
    const std::string main = Image(480).u8(479, 0x01).str();  // only "hdmi_audio" unchecked
    const std::string scr = Image(84).u8(68, 1).u32(72, 0xFFFFFFFF).u8(76, 2).u32(80, 0xFFFFFFFF).str();
    expect_datagrams(send(""), {"\x0B" + prj, "\x03" + prj, std::string(1, '\0') + main, "\x09" + scr});
}

TEST_F(SystemSet, KeptVolumesAndTheStoredScreenPassword)
{
    // An empty password field keeps the stored password (not terminated in its field).
    root_.write("/opt/smp86xx/config/huaWeiScrBinCfg", Image(84).bytes(0, "old").bytes(32, std::string(32, 'p')).str(),
                0600);
    std::vector<std::string> got = send("audio_keep=on&audio_vol=40&huaweiscr_username=boss&huaweiscr_password=");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(got[2][1 + 468]), 255) << "audio volume kept";
    EXPECT_EQ(got[3].substr(1, 32), Image(32).bytes(0, "boss").str());
    EXPECT_EQ(got[3].substr(1 + 32, 32), std::string(32, 'p'));

    // A screens file that cannot be read whole gives an empty password.
    root_.write("/opt/smp86xx/config/huaWeiScrBinCfg", "short");
    got = send("huaweiscr_password=");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].substr(1 + 32, 32), std::string(32, '\0'));
}

TEST_F(SystemSet, RefusesToRunWithoutBoardRoot)
{
    DatagramSink sink;
    CgiRun r = run_program(cgi_program("systemset"), {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error:  BOARD_ROOT is not set\n");
    EXPECT_TRUE(sink.drain(100).empty());
}

// The room name and location may fill their fields whole; the projector type
// keeps its zero; a character that does not fit is left out whole.
TEST_F(SystemSet, TextFieldsKeepWholeCharactersToTheirWidth)
{
    const struct {
        std::string query;
        int datagram;
        size_t offset;
        std::string field;
    } cases[] = {
        {wide_field("name=", 17), 2, 1, gb_wide("", 16)},
        {wide_field("name=A", 16), 2, 1, gb_wide("A", 15) + '\0'},
        {wide_field("desc=", 49), 2, 1 + 32, gb_wide("", 48)},
        {wide_field("prj1_type=", 32), 0, 1 + 8, gb_wide("", 31) + std::string(2, '\0')},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got = send(c.query);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(hex_of(got[c.datagram].substr(c.offset, c.field.size())), hex_of(c.field)) << c.query;
    }
}
