/*
 * Runs the HDMI switch code against the simulated board and compares bus transfers, registers,
 * EDID memories and printed errors with what is expected. Each fixture test gets its own board
 * root filled with the default EDID files, copied from the source tree, and begins with an empty
 * bus log. The log proves the order of transfers, or that none took place, while the registers and
 * EDID memories prove the end state. The board version outlives a test, so teardown sets it back
 * to 0.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <fstream>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

namespace {

std::string source_file(const std::string& rel)
{
    // CC_SOURCE_DIR must be set in the environment. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(std::string(getenv("CC_SOURCE_DIR")) + "/" + rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Drops blank lines and lines that start with '#', and ends each kept line with a newline, which
// is the shape switch_log() builds.
std::string golden(const std::string& name)
{
    std::string text = source_file("tests/app/cnt_ctrl_app/devices/golden/" + name), out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        if (!line.empty() && line[0] != '#') out += line + "\n";
        // Without a final newline nl is npos: substr above has then taken the rest of the text,
        // and setting pos to the size ends the loop.
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

std::string switch_log()
{
    std::string out;
    for (const auto& l : sim_board().i2c_log(0, kSimAddrEp9442)) {
        // A 256-byte block logs as the 5-character prefix plus three characters a byte, less the
        // last space: 5 + 768 - 1 = 772. Only that exact length is folded, so a block of another
        // size stays written out and fails the golden comparison.
        out += (l.rfind("W FF ", 0) == 0 && l.size() == 5 + 3 * 256 - 1) ? "W FF <256 bytes>" : l;
        out += "\n";
    }
    return out;
}

class Ep9442 : public testing::Test {
   protected:
    void SetUp() override
    {
        bring_up_board(root);
        // The default EDID files, as the run command lays them out.
        for (int code = 0; code < 7; ++code) {
            // Both tables are indexed by resolution code and hold full board paths; the part after
            // the last slash names the source file in config/edid.
            for (const char* const* table : {hdmi_solution_file, hdmi_no_audio_solution_file}) {
                std::string path = table[code];
                root.write(path, source_file("config/edid/" + path.substr(path.rfind('/') + 1)));
            }
        }
        sim_board().clear_logs();
    }
    void TearDown() override { CntSetBoardVersion(0); }
    TempBoardRoot root;
};

}  // namespace

TEST_F(Ep9442, StartUpSequenceMatchesGolden)
{
    Ep9442StartUp(0, eOS_TRUE);
    // The log is compared as one string, so a swapped, missing or extra transfer fails.
    EXPECT_EQ(switch_log(), golden("ep9442_start.txt"));
}

TEST_F(Ep9442, StartUpLoadsTheFileOfEachResolutionCode)
{
    for (int code = 0; code < 7; ++code) {
        for (eOsBool audio : {eOS_TRUE, eOS_FALSE}) {
            Ep9442StartUp(code, audio);
            // Port 1 gets the with-audio file whatever the flag says; ports 0, 2 and 3 follow the
            // flag.
            auto withAudio = bytes(root.read(hdmi_solution_file[code]));
            auto dependent =
                bytes(root.read(audio == eOS_TRUE ? hdmi_solution_file[code] : hdmi_no_audio_solution_file[code]));
            ASSERT_EQ(withAudio.size(), 256u);
            EXPECT_EQ(sim_board().hdmi_edid(1), withAudio) << code;
            EXPECT_EQ(sim_board().hdmi_edid(0), dependent) << code;
            EXPECT_EQ(sim_board().hdmi_edid(2), dependent) << code;
            EXPECT_EQ(sim_board().hdmi_edid(3), dependent) << code;
        }
    }
    // Code 2 is 1440 here (not the player's 1366).
    EXPECT_STREQ(hdmi_solution_file[2], "/opt/smp86xx/usr/etc/hdmi1440.bin");
}

TEST_F(Ep9442, MissingOrShortFileLeavesThePort)
{
    // A 100-byte file must be refused whole: port 0 keeps its zeros, while port 1 still loads
    // because its with-audio file is intact.
    root.write(hdmi_no_audio_solution_file[3], std::string(100, 'x'));
    Ep9442StartUp(3, eOS_FALSE);
    EXPECT_EQ(sim_board().hdmi_edid(0), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(sim_board().hdmi_edid(1), bytes(root.read(hdmi_solution_file[3])));
    // A code of 7 or more starts with code 0.
    Ep9442StartUp(9, eOS_TRUE);
    EXPECT_EQ(sim_board().hdmi_edid(1), bytes(root.read(hdmi_solution_file[0])));
}

TEST_F(Ep9442, BadReadBacksAreRetriedThreeTimesAndThePortStaysEnabled)
{
    std::vector<uint8_t> edid(256, 0xA5);
    // Each bad read-back uses up one try, so three of them exhaust the retries: one printed line
    // per try, then -1.
    sim_board().hdmi_corrupt_edid_reads(3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RefreshEp9442RxEdid(1, edid.data(), 256), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error:  update ep9442 port edid fail, port:1\n"
              "Error:  update ep9442 port edid fail, port:1\n"
              "Error:  update ep9442 port edid fail, port:1\n");
    EXPECT_EQ(sim_board().hdmi_reg(0x42) & 0x08, 0x08);  // port 1 EDID enabled

    // Two bad read-backs, then a good one.
    sim_board().hdmi_corrupt_edid_reads(2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RefreshEp9442RxEdid(2, edid.data(), 256), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error:  update ep9442 port edid fail, port:2\nError:  update ep9442 port edid fail, port:2\n");
    EXPECT_EQ(sim_board().hdmi_edid(2), edid);
}

TEST_F(Ep9442, RefusedArgumentsTouchNothing)
{
    // Longer than the 257 passed below, so that length stays inside the buffer and is refused only
    // for being one over the 256 bytes of an EDID.
    std::vector<uint8_t> edid(300, 1);
    int s = 0;
    EXPECT_EQ(GetEp9442HdmiRxPortStatus(4, &s), -1);
    EXPECT_EQ(GetEp9442HdmiRxPortStatus(0, nullptr), -1);
    EXPECT_EQ(Ep9442EnableTxPort(3), -1);
    EXPECT_EQ(Ep9442DisableTxPort(-1), -1);
    EXPECT_EQ(UpdateEp9442PortEdid(1, edid.data(), 257), -1);
    EXPECT_EQ(UpdateEp9442PortEdid(4, edid.data(), 256), -1);
    EXPECT_EQ(RefreshEp9442RxEdid(1, edid.data(), 257), -1);
    EXPECT_EQ(Ep9442EnablePortPower(4), -1);
    // The empty log shows that the arguments are checked before the first transfer.
    EXPECT_TRUE(sim_board().i2c_log(0, kSimAddrEp9442).empty());
}

TEST_F(Ep9442, InputSelectOutputsPowerAndSignal)
{
    Ep9442StartUp(0, eOS_TRUE);
    EXPECT_EQ(Ep9442PriHdmiInputSelect(2), 0);
    EXPECT_EQ(Ep9442SecHdmiInputSelect(1), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x49), 0xB6);
    // From here each expected value of register 4A builds on the one before, so a call that
    // disturbs another's bits shows up: A0 with 40 set is E0, with 80 cleared 60, with 08 set 68.
    EXPECT_EQ(Ep9442DisablePriTxPort(), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x4A), 0xA0);
    EXPECT_EQ(Ep9442EnableTxPort(2), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x4A), 0xE0);
    EXPECT_EQ(Ep9442DisableSecTxPort(), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x4A), 0x60);
    EXPECT_EQ(Ep9442EnablePortPower(3), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x4A), 0x68);
    EXPECT_EQ(Ep9442DisablePortEdid(0), 0);
    EXPECT_EQ(sim_board().hdmi_reg(0x42) & 0x04, 0);

    sim_board().hdmi_set_signal(1, 1);
    int s = 0;
    EXPECT_EQ(GetEp9442HdmiRxPortStatus(1, &s), 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(GetEp9442HdmiRxPortStatus(2, &s), 0);
    EXPECT_EQ(s, 0);

    // A read that fails before a read-modify-write writes nothing.
    sim_board().clear_logs();
    // The failed read must be the only log entry. Writing back a value that never arrived would
    // overwrite the other bits that share register 4A.
    sim_board().i2c_fail_next(0, kSimAddrEp9442, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Ep9442EnablePriTxPort(), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sim_board().i2c_log(0, kSimAddrEp9442), std::vector<std::string>{"R 4A 1 NACK"});
}

TEST_F(Ep9442, ReceivePortOfAProjectorInput)
{
    // The expected receive ports for projector inputs 1 to 4 on one board version. Receive ports
    // run from 0 to 3, so an expected 4 means that the input has no port there.
    struct Row {
        uint8_t version;
        int pc, laptop, vdp, other;
    };
    const Row rows[] = {
        {3, 1, 4, 4, 4},
        {4, 1, 0, 2, 4},
        {5, 1, 2, 4, 4},
    };
    for (const auto& r : rows) {
        CntSetBoardVersion(r.version);
        EXPECT_EQ(GetEp9442RxPortByPrjInputPort(1), r.pc);
        EXPECT_EQ(GetEp9442RxPortByPrjInputPort(2), r.laptop);
        EXPECT_EQ(GetEp9442RxPortByPrjInputPort(3), r.vdp);
        EXPECT_EQ(GetEp9442RxPortByPrjInputPort(4), r.other);
    }
}

TEST_F(Ep9442, DefaultEdidOfAnInput)
{
    int code = sys_cfg_get_vga_resolution();
    // The code indexes the file tables, which the fixture has filled for 0 to 6 only.
    ASSERT_LT(code, 7);
    uint8_t buf[256];
    ASSERT_EQ(GetDefHdmiEdidInfo(buf, 2), 0);  // the laptop takes the with-audio file
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 256), bytes(root.read(hdmi_solution_file[code])));
    // With the file gone the second call must fail, which shows that the bytes are read from the
    // file again and not kept from the first call.
    ASSERT_EQ(unlink(root.at(hdmi_solution_file[code]).c_str()), 0);
    EXPECT_EQ(GetDefHdmiEdidInfo(buf, 2), -1);
}

TEST_F(Ep9442, DefaultEdidsReloadOnlyWhereTheBoardAllows)
{
    CntSetBoardVersion(2);  // no HDMI switch
    UpdateEp9442EdidInfo();
    EXPECT_TRUE(sim_board().i2c_log(0, kSimAddrEp9442).empty());
    CntSetBoardVersion(3);
    UpdateEp9442EdidInfo();
    int code = sys_cfg_get_vga_resolution();
    EXPECT_EQ(sim_board().hdmi_edid(1), bytes(root.read(hdmi_solution_file[code])));
    EXPECT_EQ(sim_board().hdmi_edid(3), std::vector<uint8_t>(256, 0));  // port 3 is not reloaded
}
