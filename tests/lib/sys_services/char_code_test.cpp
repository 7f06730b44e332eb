#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/sys_services/sys_services.h"

namespace {

// "教室" (classroom)
const std::string kUtf = "\xE6\x95\x99\xE5\xAE\xA4";
const std::string kGb = "\xBD\xCC\xCA\xD2";

struct ConvCase {
    const char* what;
    int (*conv)(const char*, size_t, char*, size_t);
    std::string in;
    size_t outlen;
    int rc;
    std::string out;  // what is written; the rest of the buffer stays untouched
};

}  // namespace

TEST(CharCode, ConvertsWholeCharactersOnly)
{
    const ConvCase cases[] = {
        {"utf2gb", utf2gb, kUtf, 16, 0, kGb},
        {"gb2utf", gb2utf, kGb, 16, 0, kUtf},
        {"mixed with ASCII", utf2gb, "Room 101 " + kUtf, 32, 0, "Room 101 " + kGb},
        {"exact fit", gb2utf, kGb, 6, 0, kUtf},
        {"utf2gb output too small", utf2gb, kUtf, 3, -1, "\xBD\xCC"},
        {"gb2utf output too small", gb2utf, kGb, 5, -1, "\xE6\x95\x99"},
        {"gb2utf dangling lead byte", gb2utf, kGb.substr(0, 3), 16, -1, "\xE6\x95\x99"},
        {"utf2gb incomplete character", utf2gb, kUtf.substr(0, 5), 16, -1, "\xBD\xCC"},
        {"utf2gb unmappable character", utf2gb, "\xE6\x95\x99\xF0\x9F\x98\x80\xE5\xAE\xA4", 16, -1, "\xBD\xCC"},
        {"gb2utf invalid bytes", gb2utf, "\xBD\xCC\xFF\xFF", 16, -1, "\xE6\x95\x99"},
        {"gb2utf empty input", gb2utf, "", 16, 0, ""},
        {"utf2gb empty input", utf2gb, "", 16, 0, ""},
    };
    for (const ConvCase& c : cases) {
        SCOPED_TRACE(c.what);
        char buf[40];
        memset(buf, 0x5A, sizeof buf);
        EXPECT_EQ(c.conv(c.in.data(), c.in.size(), buf, c.outlen), c.rc);
        EXPECT_EQ(std::string(buf, c.out.size()), c.out);
        EXPECT_EQ(std::string(buf + c.out.size(), sizeof buf - c.out.size()),
                  std::string(sizeof buf - c.out.size(), '\x5A'))
            << "written past the converted characters";
    }
}

TEST(CharCode, NoOutputRoomFailsWithoutConverting)
{
    char buf[1] = {0x5A};
    EXPECT_EQ(utf2gb(kUtf.data(), kUtf.size(), nullptr, 0), -1);
    EXPECT_EQ(gb2utf(kGb.data(), kGb.size(), buf, 0), -1);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(gb2utf("", 0, nullptr, 0), 0);
}

TEST(CharCode, UnknownCharsetFails)
{
    char buf[8] = {0};
    EXPECT_EQ(char_code_convert("no-such-charset", "utf-8", "a", 1, buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], 0);
}
