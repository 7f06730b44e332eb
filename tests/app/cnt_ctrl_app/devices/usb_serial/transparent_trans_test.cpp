// Transparent transmission on the pseudo-terminal: the server's line
// settings, its bytes to the line, and answers gathered into responses.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "tests/app/cnt_ctrl_app/devices/usb_serial/usb_port_fixture.h"
#include "tests/support/wait_until.h"

namespace {

// Drives transparent transmission against a pseudo-terminal peer. Settings enter through line(),
// outgoing commands are read back from the peer, and bytes the peer sends are gathered by a
// receiver thread whose responses arrive on the manager queue. A test that sends from the peer
// plugs it in, starts the receiver and waits for the open port first. The settings outlive a test,
// so SetUp puts them in a known state and TearDown disables both enables again.
class TransparentTrans : public UsbPortTest {
   protected:
    void SetUp() override
    {
        UsbPortTest::SetUp();
        set_third_rf_dev_cfg_enable(1);
        set_rs485_Serial_cfg_enable(1);
        line(0, 5, 1, 0);  // 9600 8N1
    }
    void TearDown() override
    {
        // The thread is joined before the base closes the port and destroys the peer, so no
        // receive step runs during that teardown. This also covers a test that left early on a
        // failed ASSERT.
        stop_receiver();
        set_third_rf_dev_cfg_enable(0);
        set_rs485_Serial_cfg_enable(0);
        UsbPortTest::TearDown();
    }
    static void line(uint8_t parity, uint8_t baud, uint8_t dataCode, uint8_t stopCode)
    {
        const SerialPortCfgInfo c = {parity, baud, dataCode, stopCode};
        set_rs485_serial_port_cfg(&c);
    }
    static tTransparentTransmissionCmd command(uint8_t id, uint32_t resIndex, const Bytes& bytes)
    {
        tTransparentTransmissionCmd c = {};
        c.id = id;
        c.resIndex = resIndex;
        c.len = static_cast<uint32_t>(bytes.size());
        // The caller keeps bytes within c.cmd, as nothing here limits the copy. What lies past len
        // stays zero.
        memcpy(c.cmd, bytes.data(), bytes.size());
        return c;
    }
    // The receive task's steps, in real time.
    void start_receiver()
    {
        // Set before the thread exists; otherwise its loop could read false and end at once.
        running_ = true;
        receiver_ = std::thread([this] {
            // The step sleeps through this callback, so the silence that separates two bursts
            // passes in real time.
            const tUsbSerialRcvIo io = {
                [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
            while (running_) TransparentTransmissionRcvStep(io);
        });
    }
    void stop_receiver()
    {
        running_ = false;
        // Tests that never start a receiver also come through here from TearDown, and joining a
        // thread that is not joinable throws.
        if (receiver_.joinable()) receiver_.join();
    }
    static tTransparentTransmissionCmd response(const PostedMsg& m)
    {
        tTransparentTransmissionCmd r = {};
        // A short message leaves the remaining fields zero and a long one is cut, so a test that
        // cares about the size checks m.data itself.
        memcpy(&r, m.data.data(), std::min(m.data.size(), sizeof r));
        return r;
    }
    // Written by the test thread while the receiver thread reads it.
    std::atomic<bool> running_{false};
    std::thread receiver_;
};

TEST_F(TransparentTrans, ServerCodesBecomeLineSettings)
{
    // Row {3, 0} expects 2 stop bits although stop code 0 gives 1 in the first row, so a bad data
    // code also keeps the stop code from taking effect. The 8 and 2 of both bad rows are also what
    // the row before them leaves stored, so the order of the rows matters.
    const struct {
        uint8_t dataCode, stopCode, dataBit, stopBit;
        const char* error;
    } cases[] = {
        {0, 0, 7, 1, ""},
        {1, 2, 8, 2, ""},
        {1, 1, 8, 2, ""},  // 1.5 stop bits go out as 2
        {3, 0, 8, 2, "Error:  USB com unsupported data bits: 3\r\n"},
        {1, 4, 8, 2, "Error:  USB com unsupported stop bits: 4\r\n"},
    };
    for (const auto& c : cases) {
        // The error is printed inside line(), so the capture starts before it; good rows must
        // print nothing.
        testing::internal::CaptureStdout();
        line(2, 7, c.dataCode, c.stopCode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.error);
        const SerialPortCfgInfo got = get_rs485_serial_port_cfg();
        EXPECT_EQ(got.dataBit, c.dataBit) << int(c.dataCode) << " " << int(c.stopCode);
        EXPECT_EQ(got.stopBit, c.stopBit) << int(c.dataCode) << " " << int(c.stopCode);
    }
}

TEST_F(TransparentTrans, CommandBytesGoOutWithTheServersSettings)
{
    plug();
    const tTransparentTransmissionCmd cmd = command(7, 9, {0xA1, 0xB2, 0xC3});
    // SetUp left the port closed, so the send has to open it by itself. The three bytes reach the
    // line with no framing around them.
    EXPECT_EQ(TransparentTransmissionCmdToSerial(&cmd), 0);
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "A1 B2 C3");
    EXPECT_EQ(peer->speed(), B9600);

    // Changed between two sends of the same command: the second one must pick up the new stop bits
    // without any other call.
    line(0, 5, 1, 1);  // code 1: the port takes it as 2 stop bits
    EXPECT_EQ(TransparentTransmissionCmdToSerial(&cmd), 0);
    EXPECT_EQ(ProjectorSim::hex(peer->take_written()), "A1 B2 C3");
    EXPECT_NE(peer->cflag() & CSTOPB, 0u);

    tTransparentTransmissionCmd tooLong = cmd;
    // One more than the 256 bytes a command may carry.
    tooLong.len = 257;
    testing::internal::CaptureStdout();
    EXPECT_EQ(TransparentTransmissionCmdToSerial(&tooLong), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error:  ", 0), 0u);
    set_rs485_Serial_cfg_enable(0);
    EXPECT_EQ(TransparentTransmissionCmdToSerial(&cmd), -1);
    // One check for both refused sends, the long one and the disabled one, since the last take
    // came before them.
    EXPECT_TRUE(peer->take_written().empty());
}

TEST_F(TransparentTrans, AnswersBecomeOneResponsePerBurst)
{
    plug();
    const tTransparentTransmissionCmd cmd = command(7, 9, {0x01});
    // The responses below must carry this id 7 and resIndex 9, so the command is set before the
    // receiver can gather anything.
    SetTransparentTransmissionCmd(&cmd);
    start_receiver();
    ASSERT_TRUE(wait_until([] { return UsbComIsOpen(); })) << "opening flushes what came before";

    Bytes burst(300);
    // Byte i holds i modulo 256, so a response that kept the last 256 of the 300 bytes would begin
    // with 44 instead of 0.
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i);
    peer->send(burst);
    std::vector<PostedMsg> got = drain_messages(20000);
    // A single message also shows that the 44 bytes beyond the limit do not turn into a second
    // response.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE);
    EXPECT_EQ(got[0].src, eMSG_SRC_TYPE_SERIAL);
    ASSERT_EQ(got[0].data.size(), sizeof(tTransparentTransmissionCmd));
    tTransparentTransmissionCmd r = response(got[0]);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(uint32_t{r.resIndex}, 9u);  // a copy: the record is packed
    ASSERT_EQ(uint32_t{r.len}, 256u);
    EXPECT_TRUE(std::equal(r.cmd, r.cmd + 256, burst.begin())) << "the first 256 bytes";

    peer->send({0x11});
    // This silence ends the first burst; without it both bytes could land in one response of
    // length 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    peer->send({0x22});
    got.clear();
    // The two responses may turn up in different polls, so they are accumulated across drains.
    ASSERT_TRUE(wait_until([&got] {
        const std::vector<PostedMsg> more = drain_messages();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 2;
    }));
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        r = response(got[i]);
        EXPECT_EQ(r.id, 7);
        EXPECT_EQ(uint32_t{r.resIndex}, 9u);  // a copy: the record is packed
        EXPECT_EQ(uint32_t{r.len}, 1u);
        EXPECT_EQ(r.cmd[0], i == 0 ? 0x11 : 0x22);
    }
}

TEST_F(TransparentTrans, AHangUpClosesThePortAndItIsOpenedAgain)
{
    plug();
    start_receiver();
    ASSERT_TRUE(wait_until([] { return UsbComIsOpen(); }));
    peer.reset();  // unplugged
    // The closed state has to be seen before plugging in again, or the next wait could be
    // satisfied by the old port.
    ASSERT_TRUE(wait_until([] { return !UsbComIsOpen(); }));
    plug();
    ASSERT_TRUE(wait_until([] { return UsbComIsOpen(); }));
    peer->send({0x33});
    const std::vector<PostedMsg> got = drain_messages(20000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(response(got[0]).cmd[0], 0x33);
}

}  // namespace
