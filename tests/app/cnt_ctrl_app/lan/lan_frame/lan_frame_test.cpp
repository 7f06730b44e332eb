// Golden LAN frames and the frame check.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/lan_frame.h"
#include "app/cnt_ctrl_app/lan/lan_report_json.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "tests/support/temp_board_root.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Checks frame building and validation byte by byte, then the JSON text of two reports. The frames
// carry the device id, so the suite first starts the system state from a board root holding kId,
// and the expected frames are assembled here from the same id. Keep kId at ten characters, because
// id_bytes() and the length bytes in the golden frames count on it.
const char* const kId = "2812345678";

class LanFrameTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        // Static, so the directory outlives this function and stays for all tests of the suite.
        static TempBoardRoot root;
        root.write("/opt/smp86xx/devid", kId);
        root.write("/sys/class/net/eth0/address", "02:00:00:00:01:00\n");
        testing::internal::CaptureStdout();
        // Reads the identity, so both files above must be written before it.
        central_ctrl_init_sys_state();
        testing::internal::GetCapturedStdout();
    }
    static Bytes build(uint8_t cmd, const Bytes& payload)
    {
        Bytes out(payload.size() + LAN_FRAME_OVERHEAD);
        size_t n = LanBuildFrame(cmd, payload.empty() ? nullptr : payload.data(), payload.size(), out.data());
        // A refused payload gives length 0, so build() returns an empty vector, which the size
        // test below relies on.
        out.resize(n);
        return out;
    }
};

// The id bytes of kId and their sum.
Bytes id_bytes()
{
    return Bytes(kId, kId + 10);
}
uint8_t id_sum()
{
    unsigned s = 0;
    for (char c : std::string(kId)) s += static_cast<uint8_t>(c);
    // The ten digits add up to 526, which is 0x20E, so 0x0E remains.
    return static_cast<uint8_t>(s);
}
Bytes frame(std::initializer_list<uint8_t> head, const Bytes& payload, uint8_t sum)
{
    // head is the five bytes before the id: 0x68, the length with its low byte first, 0x68 again
    // and the command.
    Bytes f(head);
    Bytes id = id_bytes();
    f.insert(f.end(), id.begin(), id.end());
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(sum);
    f.push_back(0x03);
    return f;
}

TEST_F(LanFrameTest, GoldenFrames)
{
    const Bytes hb = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 2};
    const Bytes info = {0, 0, 0, 1};
    const Bytes setIp = {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1};
    // The checksum covers command, id and payload but not the four bytes before them. For the info
    // request it is 0x8B + 0x0E + 0x01 = 0x9A.
    auto sum = [](uint8_t cmd, const Bytes& p) {
        unsigned s = cmd + id_sum();
        for (uint8_t b : p) s += b;
        return static_cast<uint8_t>(s);
    };
    struct Case {
        const char* name;
        uint8_t cmd;
        Bytes payload;
        Bytes expect;
    } cases[] = {
        {"power-off notice",
         0x24,
         {},
         frame({0x68, 0x0C, 0x00, 0x68, 0x24}, {}, static_cast<uint8_t>(0x24 + id_sum()))},
        {"info request", 0x8B, info, frame({0x68, 0x10, 0x00, 0x68, 0x8B}, info, sum(0x8B, info))},
        {"heartbeat", 0xF0, hb, frame({0x68, 0x14, 0x00, 0x68, 0xF0}, hb, sum(0xF0, hb))},
        {"set ip", 0x3F, setIp, frame({0x68, 0x18, 0x00, 0x68, 0x3F}, setIp, sum(0x3F, setIp))},
    };
    for (const auto& c : cases) {
        Bytes got = build(c.cmd, c.payload);
        EXPECT_EQ(got, c.expect) << c.name;
        // The valid result is the length field, which counts command, id, payload and checksum.
        // For the info request that is 1 + 10 + 4 + 1 = 16, in a frame of 21 bytes.
        EXPECT_EQ(ValidateData(got.data(), got.size()), c.expect.size() - 5) << c.name;
    }
    // The largest payload fits; one more byte is refused.
    Bytes big(LAN_MAX_PAYLOAD, 0xAA);
    EXPECT_EQ(build(0x20, big).size(), LAN_SEND_BUF_LEN);
    big.push_back(0);
    // build() sizes its buffer to the payload, so the refusal comes from the limit and not from
    // lack of room.
    EXPECT_TRUE(build(0x20, big).empty());
}

TEST_F(LanFrameTest, MalformedFramesAreRefused)
{
    const Bytes good = build(0x8B, {0, 0, 0, 1});
    // The baseline must pass, so that each case below fails for its own change alone.
    ASSERT_EQ(ValidateData(good.data(), good.size()), 16);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes b = good;
    // The added byte is itself an end byte, so the frame still ends correctly and only its length
    // is wrong.
    b.push_back(0x03);
    cases.push_back({"one byte too long", b});
    b = good;
    b.pop_back();
    cases.push_back({"one byte short", b});
    b = good;
    b[3] = 0x67;
    cases.push_back({"second 0x68 missing", b});
    b = good;
    b[0] = 0x00;
    cases.push_back({"first 0x68 missing", b});
    b = good;
    // Flips one bit of the checksum, which sits just before the end byte.
    b[b.size() - 2] ^= 1;
    cases.push_back({"checksum", b});
    b = good;
    b[b.size() - 1] = 0x16;
    cases.push_back({"end byte", b});
    b = good;
    // The length becomes 255, which announces a frame of 260 bytes where only 21 are present.
    b[1] = 0xFF;
    cases.push_back({"length field larger than datagram", b});
    cases.push_back({"four bytes", {0x68, 0x00, 0x00, 0x68}});
    cases.push_back({"empty", {}});
    // Five bytes agree with a length of 0 and the last one is a proper end byte, so the missing
    // content itself must be refused.
    cases.push_back({"zero length field", {0x68, 0x00, 0x00, 0x68, 0x03}});
    for (const auto& c : cases) EXPECT_EQ(ValidateData(c.bytes.data(), c.bytes.size()), 0) << c.name;
    // 17 bytes is the size of a frame without payload, so the length is plausible and the null
    // pointer has to be caught.
    EXPECT_EQ(ValidateData(nullptr, 17), 0);
}

TEST(LanReportJson, CapacityBoundsTheText)
{
    tRfAirModelCfg cfg{};
    cfg.syncVal = 7;
    snprintf(cfg.airModelName1, sizeof cfg.airModelName1, "cool");
    snprintf(cfg.airModelName4, sizeof cfg.airModelName4, "dry");
    // Filled in to show that the fifth name stays out of the text.
    snprintf(cfg.airModelName5, sizeof cfg.airModelName5, "never sent");
    const std::string expect =
        "{ \"configType\": \"Airmodel\", \"syncval\": 7, \"config\": { \"air_model1\": \"cool\", \"air_model2\": "
        "\"\", \"air_model3\": \"\", \"air_model4\": \"dry\" } }";
    char buf[2000] = {0};
    // Capacity on the way in; on success it comes back as the text length plus one for the
    // terminator.
    uint16_t len = 1500;
    ASSERT_EQ(GenCommCfgForAirModelCfg(cfg, buf, &len), 0);
    EXPECT_EQ(std::string(buf), expect);
    EXPECT_EQ(len, expect.size() + 1);
    // The text needs length + 1: a capacity of exactly its length is refused.
    char small[2000] = {0};
    uint16_t cap = static_cast<uint16_t>(expect.size());
    EXPECT_EQ(GenCommCfgForAirModelCfg(cfg, small, &cap), -1);
    // A refusal leaves both the capacity and the buffer as they were.
    EXPECT_EQ(cap, expect.size());
    EXPECT_EQ(small[0], 0);
}

TEST(LanReportJson, RecorderSettings)
{
    cnt_rec_dev_cfg cfg{};
    cfg.syncVal = 3;
    snprintf(cfg.rec_type, sizeof cfg.rec_type, "REC1");
    // The first byte counts the command bytes that follow: 2, 0xAB, 0x01 becomes "AB01". The other
    // commands have count 0 and become empty strings.
    cfg.cmd_open[0] = 2;
    cfg.cmd_open[1] = 0xAB;
    cfg.cmd_open[2] = 0x01;
    cfg.recEnFlag = 1;
    cfg.baud_rate = 5;
    char buf[2000] = {0};
    uint16_t len = 1500;
    ASSERT_EQ(GenCommCfgForThirdRecCfg(cfg, buf, &len), 0);
    EXPECT_EQ(std::string(buf),
              "{ \"configType\": \"RecorderCfg\", \"syncval\": 3, \"config\": { \"rec_type\": \"REC1\", \"cmd_open\": "
              "\"AB01\", \"cmd_close\": \"\", \"cmd_start\": \"\", \"cmd_stop\": \"\", \"cmd_pause\": \"\", "
              "\"cmd_resume\": \"\", \"recenflag\": 1, \"check_bit\": 0, \"stop_bit\": 0, \"data_bit\": 0, "
              "\"baud_rate\": 5, \"pwrlinkage\": 0 } }");
}

}  // namespace
