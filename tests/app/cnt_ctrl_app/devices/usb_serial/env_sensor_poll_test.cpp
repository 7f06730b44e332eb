// The sensor polling cycle against a sensor played on the pseudo-terminal,
// and what the receive task does in each mode.
#include <thread>

#include "app/cnt_ctrl_app/devices/env_sensor_poll.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/app/cnt_ctrl_app/devices/usb_serial/usb_port_fixture.h"

namespace {

// Address 01, function 03, first register 0000, register count 0007, then the CRC with 04 08 on
// the wire.
const Bytes kRenkeReq = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};
const Bytes kSnlionReq = {0x02, 0x03, 0x00, 0x64, 0x00, 0x08, 0x05, 0xE0};
// The count 0E is 14 data bytes for 7 registers, so the reply is 3 + 14 + 2 = 19 bytes. The first
// two registers are 0292 and 00FA, and the last two form 0000012C.
const Bytes kRenkeReply = {0x01, 0x03, 0x0E, 0x02, 0x92, 0x00, 0xFA, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x08, 0x52};

std::vector<uint32_t> g_sleeps;
// Only notes the pause and returns at once, so the task's long waits can be checked without
// spending them.
void record_sleep(uint32_t ms)
{
    g_sleeps.push_back(ms);
}

class EnvSensorPoll : public UsbPortTest {
   protected:
    void SetUp() override
    {
        UsbPortTest::SetUp();
        usb_mode(eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA);
        sys_state_set_sys_ready_state(eOS_TRUE);
        sensors(1, 2);
        // The report and the cycle number outlive a test, so both go back to a known start; the
        // number is brought to 0 by ending cycles until it gets there.
        sys_state_set_third_party_env_para_rep_info(tThirdPartyEnvParaDevRepInfo{});
        while (env_para_cycle_number() != 0) env_para_cycle_end();
        env_para_cycle_restart();
        g_sleeps.clear();
    }
    // The RENKE row 3 sensor at address 1 and, with two, the SNLION one at 2.
    static void sensors(uint8_t enable, uint8_t num)
    {
        envpara_table_cfg_Typedef t = {};
        t.enableEnvpara = enable;
        // Both rows below are always filled; this count alone decides whether the second sensor
        // takes part.
        t.envparaSensorNum = num;
        t.envparaCfg[0] = {eMODULE_BUS_MANUFACTURER_RENKE, 3, 1, 5};
        t.envparaCfg[1] = {eMODULE_BUS_MANUFACTURER_SNLION, 0, 2, 5};
        save_env_para_cfg(&t);
        set_env_para_table(&t);
    }
    // The next request the sensors see.
    Bytes next_request()
    {
        // The wait is for a running total, so after a first request of 8 bytes the second is
        // awaited at 16. A timeout gives an empty result, which fails the caller's comparison.
        if (!peer->wait_bytes(seen_ + 8, 10000)) return {};
        const Bytes b = peer->take();
        seen_ += b.size();
        return b;
    }
    size_t seen_ = 0;  // bytes the sensors have seen
};

const tUsbSerialRcvIo kNoWait = {no_sleep};

TEST_F(EnvSensorPoll, EachSensorIsAskedAndItsReplyStored)
{
    plug();
    testing::internal::CaptureStdout();
    // The cycle waits for replies, so it runs on its own thread while the test plays the sensor.
    // It is joined before the report is read.
    std::thread cycle([] { EnvParaPollCycle(kNoWait); });
    EXPECT_EQ(next_request(), kRenkeReq);
    EXPECT_EQ(peer->speed(), B9600);
    peer->send(kRenkeReply);
    EXPECT_EQ(next_request(), kSnlionReq) << "after a second of silence";  // and stays silent
    cycle.join();
    testing::internal::GetCapturedStdout();

    const tThirdPartyEnvParaDevRepInfo r = sys_state_get_third_party_env_para_rep_info();
    // The stored values carry a mark on top of the raw ones: 0292 becomes 4292, 00FA becomes 40FA,
    // and 0000012C becomes 8000012C.
    EXPECT_EQ(static_cast<uint16_t>(r.humidityValue), 0x4292);
    EXPECT_EQ(static_cast<uint16_t>(r.temperatureValue), 0x40FA);
    EXPECT_EQ(r.illuValue, 0x8000012Cu);
    EXPECT_EQ(r.infoValidF, 7u) << "the silent sensor's quantities are not valid";
}

TEST_F(EnvSensorPoll, BrokenRepliesAndBurstsStoreNothing)
{
    sensors(1, 1);
    plug();
    Bytes badCrc = kRenkeReply;
    // Byte 17 is the first CRC byte. The data stays intact, so nothing but the CRC check can
    // refuse this reply.
    badCrc[17] ^= 0xFF;
    for (const Bytes& answer : {badCrc, Bytes(300, 0x01)}) {
        std::thread cycle([] { EnvParaPollCycle(kNoWait); });
        EXPECT_EQ(next_request(), kRenkeReq);
        peer->send(answer);
        cycle.join();
        EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().illuValue, 0u) << answer.size();
    }
}

TEST_F(EnvSensorPoll, TheTaskPollsOnlyInSensorModeWithSensorsEnabled)
{
    // Non-zero valid bits, so that the clearing done by the step can be seen.
    tThirdPartyEnvParaDevRepInfo stale = {};
    stale.infoValidF = 3;
    const tUsbSerialRcvIo io = {record_sleep};

    usb_mode(eUSB_SERIAL_CTRL_TYPE_THIRD_AUD);
    sys_state_set_third_party_env_para_rep_info(stale);
    CtrlUsbToSerialRcvStep(io);
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1000});
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().infoValidF, 0u) << "cleared";

    usb_mode(eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA);
    sensors(0, 1);
    g_sleeps.clear();
    sys_state_set_third_party_env_para_rep_info(stale);
    CtrlUsbToSerialRcvStep(io);
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1000});
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().infoValidF, 0u);

    // No adapter: the request fails, the port is tried at the next sensor
    // of the next cycle; the task sleeps.
    sensors(1, 1);
    g_sleeps.clear();
    CtrlUsbToSerialRcvStep(io);
    // The recorded pauses add up to 62 seconds, none of which is really waited.
    EXPECT_EQ(g_sleeps, (std::vector<uint32_t>{1000, 60000, 1000}));
    EXPECT_EQ(sys_state_get_third_party_env_para_rep_info().infoValidF, 0u);
}

}  // namespace
