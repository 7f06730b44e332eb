// STC compensation of the software SDK: after the start delay, the STC's
// speed follows the demultiplexer's PCR within the VCXO's ppm limit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/rmlibplay.h"
#include "platform/media_sdk/sdk_sim.h"
#include "platform/media_sdk/vcxo.h"

namespace {

// Microseconds, moved only by the test, so the drift between stream and STC is exact.
RMuint64 g_now_us = 0;
RMuint64 fake_now()
{
    return g_now_us;
}

// A packet of PID 0x100 with only an adaptation field carrying the PCR.
std::vector<RMuint8> pcr_packet(RMuint64 pcr27)
{
    // Filled with 0xFF, the stuffing value, so only the header and the PCR need writing.
    std::vector<RMuint8> p(188, 0xFF);
    // A PCR counts 27 MHz as a 33-bit base at 90 kHz and a remainder of 0 to 299. 27000000, one
    // second, gives base 90000 and remainder 0.
    RMuint64 base = pcr27 / 300, ext = pcr27 % 300;
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0x00;
    p[3] = 0x20;  // adaptation field only
    // The 4 header bytes, this length byte and 183 more make up the 188.
    p[4] = 183;
    p[5] = 0x10;  // PCR flag
    p[6] = static_cast<RMuint8>(base >> 25);
    p[7] = static_cast<RMuint8>(base >> 17);
    p[8] = static_cast<RMuint8>(base >> 9);
    p[9] = static_cast<RMuint8>(base >> 1);
    // Shares one byte: the base's lowest bit on top, six reserved bits set to 1, and the
    // remainder's ninth bit at the bottom.
    p[10] = static_cast<RMuint8>((base & 1) << 7 | 0x7E | ext >> 8);
    p[11] = static_cast<RMuint8>(ext);
    return p;
}

TEST(VcxoCompensation, FollowsThePcrWithinTheLimit)
{
    // A stream 1000 ppm fast is held to the limit of 500, -100 passes unchanged, and limit 0
    // allows no correction at all.
    struct Case {
        RMint64 pcrPpm;  // how much faster the stream's clock runs
        RMint32 limit;
        RMint32 correction;
    } cases[] = {{1000, 500, 500}, {-100, 500, -100}, {0, 500, 0}, {300, 0, 0}};
    media_sdk_sim::set_clock(fake_now);
    RUA* rua = nullptr;
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    for (auto& c : cases) {
        g_now_us = 10000000;
        RMSTC* stc = nullptr;
        ASSERT_EQ(RMSTCOpen(&stc), RM_OK);
        RMSTCSetTime(stc, 0, 90000);
        RMSTCPlay(stc);
        DCCDemuxTask* task = nullptr;
        ASSERT_EQ(DCCOpenDemuxTask(rua, &task), RM_OK);
        DCCDemuxTaskPidEntryProfile pp = {};
        pp.pid = 0x100;
        DCCDemuxTaskPidEntry* entry = nullptr;
        ASSERT_EQ(DCCOpenPidEntry(task, &pp, &entry), RM_OK);
        RMLibPlaySource source = {task, {}};

        DCCVCXOParameters limits = {c.limit, 500};
        ASSERT_EQ(DCCVCXOSetParameters(stc, &limits), RM_OK);
        DCCVCXOStcCompParameters p = {};
        p.pDemuxSource = &source;
        p.StartDelayMs = 1000;
        EXPECT_EQ(DCCVCXOStcCompStart(stc), RM_INVALIDMODE);  // no parameters yet
        ASSERT_EQ(DCCVCXOStcCompSetParameters(stc, &p), RM_OK);
        ASSERT_EQ(DCCVCXOStcCompStart(stc), RM_OK);

        // Moves the clock before sending the PCR, so both belong to the same instant. At 3000000
        // us and 1000 ppm the stream stands at 3003000 us, a PCR of 81081000.
        auto at = [&](RMuint64 us) {
            g_now_us = 10000000 + us;
            RMint64 streamUs = static_cast<RMint64>(us) + static_cast<RMint64>(us) * c.pcrPpm / 1000000;
            std::vector<RMuint8> pkt = pcr_packet(static_cast<RMuint64>(streamUs) * 27);
            DCCDemuxTaskSendData(task, pkt.data(), 188);
            return DCCVCXOStcCompRun(stc);
        };
        DCCVCXOStcCompState state = {};
        ASSERT_EQ(at(500000), RM_OK);   // within the start delay
        ASSERT_EQ(at(1000000), RM_OK);  // the first reading after it
        ASSERT_EQ(at(3000000), RM_OK);
        ASSERT_EQ(DCCVCXOStcCompGetState(stc, &state), RM_OK);
        // The run within the start delay counts too, though it corrects nothing yet.
        EXPECT_EQ(state.runs, 3u);
        EXPECT_EQ(state.correctionPpm, c.correction) << c.pcrPpm;
        RMint64 before = 0, after = 0;
        RMSTCGetTime(stc, &before, 1000000);
        g_now_us += 1000000;
        RMSTCGetTime(stc, &after, 1000000);
        // Checks the STC itself, not just the reported state: with 500 ppm, one second of clock
        // moves it by 1000500 us.
        EXPECT_EQ(after - before, 1000000 + c.correction) << c.pcrPpm;

        // Stopped before the task is closed, because the compensation's source refers to it.
        ASSERT_EQ(DCCVCXOStcCompStop(stc), RM_OK);
        EXPECT_EQ(DCCVCXOStcCompGetState(stc, &state), RM_ERROR);
        DCCCloseDemuxTask(task);
        RMSTCClose(stc);
    }
    RUADestroyInstance(rua);
    media_sdk_sim::set_clock(nullptr);
}

}  // namespace
