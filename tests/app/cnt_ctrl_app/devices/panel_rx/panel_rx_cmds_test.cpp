// Panel commands that become manager messages, with their length checks.
#include "tests/app/cnt_ctrl_app/devices/panel_rx/panel_rx_fixture.h"

namespace {

// N, command, data.
Bytes payload(uint8_t cmd, const Bytes& data)
{
    Bytes p{static_cast<uint8_t>(data.size() + 1), cmd};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes counting(size_t n, uint8_t first = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

TEST_F(PanelRxTest, CommandsPassedOnToTheManager)
{
    struct Case {
        const char* what;
        Bytes payload;
        V want;
    };
    const Case cases[] = {
        {"hdbt receiver status: the whole payload",
         {0x03, 0x04, 0xAA, 0xBB},
         {key_msg(eSVC_MSG_TYPE_HDBT_PRJ_ST_REPORT, {0x03, 0x04, 0xAA, 0xBB})}},
        {"wireless microphone", {0x03, 0x87, 0x01, 0x02}, {key_msg(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 2})}},
        {"charging stand", {0x02, 0x89, 0x05}, {key_msg(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, {5})}},
        {"qr code",
         {0x04, 0x8A, 0x02, 0x31, 0x32},
         {key_msg(eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ, {0x31, 0x32})}},
        {"qr code longer than the payload", {0x04, 0x8A, 0x03, 0x31, 0x32}, {}},
        {"qr code without its length", {0x01, 0x8A}, {}},
        {"device control", {0x04, 0x91, 1, 2, 3}, {key_msg(eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, {1, 2, 3})}},
        {"device control, short", {0x03, 0x91, 1, 2}, {}},
        {"user feedback", {0x05, 0x92, 1, 2, 3, 4}, {key_msg(eSVC_MSG_TYPE_USER_FEEDBACK_ACT, {1, 2, 3, 4})}},
        {"user feedback, long", {0x06, 0x92, 1, 2, 3, 4, 5}, {}},
        {"key press", {0x03, 0x81, 0x09, 0x01}, {key_msg(eSVC_MSG_TYPE_AUDIO_MUTE_ON)}},
        {"key report of the wrong length", {0x02, 0x81, 0x09}, {}},
        {"unknown command", {0x02, 0x99, 0x01}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eOS_FALSE, rx(c.payload)) << c.what;
        EXPECT_EQ(c.want, posted()) << c.what;
        PanelKeysReset();
    }
}

TEST_F(PanelRxTest, CrcOfTheNineDigitsIsTheXmodemCheckValue)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x31C3, CalCRC16(digits, sizeof digits));
    EXPECT_EQ(0, CalCRC16(digits, 0));
}

TEST_F(PanelRxTest, FiveGigahertzStandStateWithAndWithoutCrc)
{
    const Bytes state = counting(24);
    const uint16_t crc = CalCRC16(state.data(), 24);
    Bytes withCrc = state;
    withCrc.push_back(static_cast<uint8_t>(crc >> 8));
    withCrc.push_back(static_cast<uint8_t>(crc & 0xFF));
    Bytes badCrc = withCrc;
    badCrc[25] ^= 0x01;
    Bytes swapped = withCrc;  // low byte first is wrong
    std::swap(swapped[24], swapped[25]);

    rx(payload(0x8B, state));  // N = 25
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, state)}, posted());

    rx(payload(0x8B, counting(25)));  // N = 26
    rx(payload(0x8B, counting(23)));  // N = 24
    testing::internal::CaptureStdout();
    rx(payload(0x8B, badCrc));
    rx(payload(0x8B, swapped));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(V{}, posted());

    testing::internal::CaptureStdout();
    rx(payload(0x8B, withCrc));  // N = 27
    EXPECT_EQ("rcv 5g charge stub message\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(V{key_msg(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, state)}, posted());
}

TEST_F(PanelRxTest, RfDeviceStatus)
{
    Bytes status = counting(12, 0x10);
    status[2] = 0x01;  // power index 0x0102
    status[3] = 0x02;
    sys_state_set_rf_dev_pwr_st_idx(3, 0x0102);
    Bytes msgData{3};
    msgData.insert(msgData.end(), status.begin(), status.end());

    auto report = [&](uint8_t ch, uint8_t s, const Bytes& bytes) {
        Bytes d{ch, s};
        d.insert(d.end(), bytes.begin(), bytes.end());
        rx(payload(0xA0, d));
    };

    Rf_Dev_Timeout_Num[3] = 50;
    report(32, 12, status);                                     // no such channel
    report(3, 11, Bytes(status.begin(), status.begin() + 11));  // too short a status
    report(3, 13, status);                                      // S runs past the payload
    report(3, 12, Bytes(status.begin(), status.begin() + 11));  // one byte missing
    EXPECT_EQ(V{}, posted());
    EXPECT_EQ(50, Rf_Dev_Timeout_Num[3].load());

    report(3, 12, status);
    EXPECT_EQ(V{serial_msg(eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE, msgData)}, posted());
    EXPECT_EQ(0, Rf_Dev_Timeout_Num[3].load());

    // A longer payload than S: the rest is not passed on.
    Bytes longer = status;
    longer.push_back(0xEE);
    sys_state_set_rf_dev_pwr_st_idx(3, 0x0101);
    report(3, 12, longer);
    EXPECT_EQ((V{serial_msg(eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE, msgData),
                 serial_msg(eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, msgData)}),
              posted());
}

}  // namespace
