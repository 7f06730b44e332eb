// systemget run as a CGI program: the stored settings and the fallbacks for
// missing files, compared with golden texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/records/record_file.h"
#include "tests/support/source_files.h"
#include "tests/support/temp_board_root.h"
#include "tests/web/cgi/cgi_support.h"
#include "tests/web/cgi/golden_text.h"
#include "tests/web/cgi/system_form_model.h"

namespace {

// /var/config as the main program writes it: the record and its byte sum.
void write_var_config(const TempBoardRoot& root, const std::string& main)
{
    uint32_t sum = record_byte_sum(main.data(), main.size());
    root.write("/var/config", main + Image(4).u32(0, sum).str());
}

}  // namespace

TEST(SystemGet, StoredRecords)
{
    // The records systemset sends for the full form, as the main program stores them.
    TempBoardRoot root;
    write_var_config(root, full_form_main());
    root.write("/opt/smp86xx/config/firstProjectorCfg", full_form_projector1());
    root.write("/opt/smp86xx/hdbtPrjCfg", full_form_projector2());
    root.write("/opt/smp86xx/config/huaWeiScrBinCfg", full_form_screens(), 0600);
    CgiRun r = run_cgi_get("systemget", root.path(), "");
    EXPECT_EQ(r.status, 0);
    expect_golden(r.out, "systemget_stored.txt");
}

TEST(SystemGet, FallbacksForMissingFiles)
{
    // Only the main settings: projector 1 from its older fields (channels in
    // the 2-bit fields of reserved), projector 2 zero, screens power control on.
    TempBoardRoot root;
    std::string main = Image(480)
                           .bytes(0, "Lab \"1\"\\")  // printed escaped
                           .bytes(32, "\xBD\xCC\xCA\xD2")
                           .u8(128, 0x30)  // disabled, power option 3
                           .u8(131, 1)     // printed as 0
                           .u8(140, 90)
                           .bytes(144, "Old type")
                           .slot(212, {0x01, 0x02})
                           .slot(340, {0xC0, 0xFF})  // ch2 from cmd_video
                           .slot(404, {0x0D})        // ch1 from cmd_vga
                           .u8(471, 0x1B)            // pc 3, ext1 2, ext2 1, brd 0
                           .u8(479, 0x01)            // "hdmi_audio" printed empty
                           .str();
    write_var_config(root, main);
    root.write("/opt/smp86xx/config/firstProjectorCfg", "short");
    CgiRun r = run_cgi_get("systemget", root.path(), "");
    EXPECT_EQ(r.status, 0);
    expect_golden(r.out, "systemget_fallback.txt");
}

TEST(SystemGet, FailsWithoutTheMainSettings)
{
    TempBoardRoot root;
    const std::string failed = "Content-type: text/plain\r\n\r\n{\"success\":\"false\"}";
    CgiRun r = run_cgi_get("systemget", root.path(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, failed);
    root.write("/var/config", std::string(479, '\0'));
    r = run_cgi_get("systemget", root.path(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, failed);
}
