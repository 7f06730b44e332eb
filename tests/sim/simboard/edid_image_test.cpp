#include <gtest/gtest.h>
#include <fstream>

#include "tests/sim/simboard/edid_image.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The shipped files are what the generator makes, and each is a valid EDID.
TEST(EdidFiles, ShippedFilesAreValidAndRegenerable)
{
    const std::string dir = std::string(getenv("CC_SOURCE_DIR")) + "/config/edid/";
    const char* tags[7] = {"1080", "1600", "1440", "1366", "1280", "1024", "800"};
    const uint16_t width[7] = {1920, 1600, 1440, 1366, 1280, 1024, 800};
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(edid_resolution_tag(code), tags[code]);
        for (bool audio : {true, false}) {
            std::string name = dir + "hdmi" + tags[code] + (audio ? "" : "_no_audio") + ".bin";
            std::vector<uint8_t> file = read_file(name);
            ASSERT_EQ(file.size(), 256u) << name;
            uint8_t made[256];
            ASSERT_EQ(edid_make_image(code, audio, made), 0);
            EXPECT_EQ(file, std::vector<uint8_t>(made, made + 256)) << name;

            const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            EXPECT_TRUE(std::equal(header, header + 8, file.begin())) << name;
            uint8_t sumBase = 0, sumExt = 0;
            for (int i = 0; i < 128; ++i) sumBase = static_cast<uint8_t>(sumBase + file[i]);
            for (int i = 128; i < 256; ++i) sumExt = static_cast<uint8_t>(sumExt + file[i]);
            EXPECT_EQ(sumBase, 0) << name;
            EXPECT_EQ(sumExt, 0) << name;
            // Preferred timing's active width; one CEA extension whose
            // basic-audio bit says whether the display takes audio.
            EXPECT_EQ(file[56] | ((file[58] >> 4) << 8), width[code]) << name;
            EXPECT_EQ(file[126], 1) << name;
            EXPECT_EQ(file[128], 0x02) << name;
            EXPECT_EQ((file[131] & 0x40) != 0, audio) << name;
        }
    }
    uint8_t img[256];
    EXPECT_EQ(edid_make_image(7, true, img), -1);
}
