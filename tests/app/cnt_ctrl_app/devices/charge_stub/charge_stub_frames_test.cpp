// The stand's messages as they go on the wire, the USB frame parser, and the
// channel's error handling, against a link played by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "tests/app/cnt_ctrl_app/devices/charge_stub/fake_bulk_link.h"
#include "tests/app/cnt_ctrl_app/devices/devices_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// " 00" n times.
std::string zeros(int n)
{
    std::string z;
    for (int i = 0; i < n; i++) z += " 00";
    return z;
}

// Runs the real channel code over a fake link: tests queue transfers in link->reads, turn the
// receive task by hand with LibusbBulkRecStep, and look at the frames gathered in link->writes.
class ChargeStubTest : public testing::Test {
   protected:
    TempBoardRoot root;
    FakeBulkLink* link = nullptr;

    void SetUp() override
    {
        link = new FakeBulkLink();
        ChargeStubUseLink(link);
        // No pauses, so that the tests do not wait in the channel code.
        ChargeStubSetPauses(0, 0);
        // These two callbacks join the chain from received bytes to the message handler; without
        // them the equaliser request in the split-frame test would get no answer.
        SetParseUsbChnnlDataCbFunc(ParseChargeStubChanelMsg);
        SetDevMsgProcCallBack(process_msg);
        // Starts cleared, so that a set flag after open_channel shows that opening the channel set
        // it.
        sys_state_set_charge_stub_exist_flag(eOS_FALSE);
    }
    void TearDown() override { ChargeStubUseLink(nullptr); }

    // The channel opened by one step of the receive task with nothing to read.
    void open_channel()
    {
        // Two frame marks with no message between them: the step has a good transfer to read but
        // nothing to handle.
        link->reads.push_back({{0x7E, 0x7E}, 0});
        LibusbBulkRecStep();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(link->is_open());
    }

    // Starts from an all-zero configuration, so each call replaces the whole equaliser setting and
    // bands that f leaves alone are off.
    static void set_eq(const std::function<void(cnt_5g_mic_cfg&)>& f)
    {
        cnt_5g_mic_cfg c{};
        f(c);
        save_sys_5g_mic_cfg(&c);
    }
};

// In the frames spelled out here, the byte after the opening 7E counts the bytes up to the closing
// 7E, before escaping. The lock frame has 04 for 49 01 05 01; the keep-alive has 22, which is 34,
// for 39 01 and 32 bytes of location.
TEST_F(ChargeStubTest, GoldenFrames)
{
    open_channel();
    std::string payload40(40, 'a');
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string frame;  // "" when nothing goes out
    } cases[] = {
        {"equaliser, all bands off",
         [] {
             // With no usable band the frame still carries one: count 01, then band 02 at 1000 Hz
             // (03 E8), gain 0, Q 7.
             set_eq([](cnt_5g_mic_cfg&) {});
             SendDspEqCfgToMicChargeStub();
         },
         "7E 09 50 01 01 01 02 03 E8 00 07 7E"},
        {"equaliser, bands 1 and 3 valid, band 2 at 10 Hz",
         [] {
             set_eq([](cnt_5g_mic_cfg& c) {
                 // 126 Hz is 00 7E, and its 7E must not look like a frame mark, so it leaves as
                 // two bytes starting with 7D. The length 0E still counts it once. Gain -3 goes
                 // out as FD.
                 c.bandCfg[0] = {1, 1, 126, -3, 7};
                 c.bandCfg[1] = {1, 2, 10, 0, 7};
                 // Gain 120 is the highest accepted here, as 121 below drops its band. Only this
                 // band and the first are left, hence the count 02.
                 c.bandCfg[2] = {1, 3, 8000, 120, 100};
                 c.bandCfg[3] = {0, 1, 1000, 0, 7};    // off
                 c.bandCfg[4] = {1, 1, 1000, 121, 7};  // gain out of range
                 c.bandCfg[5] = {1, 1, 1000, 0, 0};    // Q 0
             });
             SendDspEqCfgToMicChargeStub();
         },
         "7E 0E 50 01 01 02 01 00 7D 3E FD 07 03 1F 40 78 64 7E"},
        {"lock delay 5, suppression on",
         [] {
             // Changes one field in a copy of the current settings, so the others are saved back
             // as they were. The delay and the suppression switch are the last two payload bytes,
             // 05 01.
             cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
             a.micLockDelay = 5;
             save_sys_adv_cfg(&a);
             set_eq([](cnt_5g_mic_cfg& c) { c.ffpEnable = 1; });
             SendLockCfgToMicChargeStub();
         },
         "7E 04 49 01 05 01 7E"},
        {"keep-alive, room 101",
         [] {
             central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
             // The frame carries 32 bytes of the location, so the tail is cleared first; strcpy
             // alone would leave older text behind the terminator.
             memset(c.desc, 0, sizeof c.desc);
             strcpy(c.desc, "Room 101");
             set_sys_cfg(&c);
             // The keep-alive goes out only while the stand is marked present, so the case sets
             // the flag itself and does not depend on the one before.
             sys_state_set_charge_stub_exist_flag(eOS_TRUE);
             SendKeepAliveToChargeStub(1);
         },
         "7E 22 39 01 52 6F 6F 6D 20 31 30 31" + zeros(24) + " 7E"},
        {"keep-alive, a full location: the first 32 bytes without a split character",
         [] {
             central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
             // One single byte followed by two-byte characters puts the 32-byte limit inside a
             // character: 1 + 15 * 2 = 31 bytes fit, and the last place is sent as 00 instead of
             // half a character.
             c.desc[0] = 'A';
             for (size_t i = 1; i + 1 < sizeof c.desc; i += 2) memcpy(c.desc + i, "\xbd\xcc", 2);
             // Fills the last byte too, so the text has no terminator and the sender has to stop
             // by size.
             c.desc[sizeof c.desc - 1] = 'Z';
             set_sys_cfg(&c);
             sys_state_set_charge_stub_exist_flag(eOS_TRUE);
             SendKeepAliveToChargeStub(1);
         },
         "7E 22 39 01 41 BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC BD CC 00 "
         "7E"},
        {"keep-alive, stand absent",
         [] {
             sys_state_set_charge_stub_exist_flag(eOS_FALSE);
             SendKeepAliveToChargeStub(1);
         },
         ""},
        {"40 bytes, ten of them 0x7E: 52 bytes",
         [&] {
             // The payload goes out as given, with no length byte added: 40 bytes, 10 more for the
             // escapes and 2 frame marks make 52, within the limit of 64.
             Bytes p(40, 0x11);
             for (int i = 0; i < 10; i++) p[i * 4] = 0x7E;
             CntSendDataToChargeStub(p.data(), static_cast<uint32_t>(p.size()));
         },
         "52 bytes"},
        {"40 bytes, thirty of them 0x7E: refused",
         [&] {
             // The same sum with thirty escapes is 40 + 30 + 2 = 72, the size named in the error
             // line checked below.
             Bytes p(40, 0x7E);
             for (int i = 0; i < 10; i++) p[i * 4] = 0x11;
             CntSendDataToChargeStub(p.data(), static_cast<uint32_t>(p.size()));
         },
         ""},
        {"256-byte payload",
         [] {
             Bytes p(256, 1);
             CntSendDataToChargeStub(p.data(), 256);
         },
         ""},
        {"null payload", [] { CntSendDataToChargeStub(nullptr, 3); }, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        link->writes.clear();
        testing::internal::CaptureStdout();
        c.send();
        std::string out = testing::internal::GetCapturedStdout();
        if (c.frame.empty()) {
            EXPECT_TRUE(link->writes.empty());
        } else {
            // Must be an ASSERT: writes[0] is read next and does not exist if nothing was sent.
            ASSERT_EQ(link->writes.size(), 1u);
            if (c.frame == "52 bytes") {
                EXPECT_EQ(link->writes[0].size(), 52u);
            } else {
                EXPECT_EQ(hex_of(link->writes[0]), c.frame);
            }
        }
        // The error line is checked only for the case whose name contains "refused"; renaming that
        // case would silently drop the check.
        if (std::string(c.name).find("refused") != std::string::npos) {
            EXPECT_NE(out.find("Error:  charge stub frame of 72 bytes is over 64"), std::string::npos) << out;
        }
    }
}

TEST_F(ChargeStubTest, ClosedChannelDropsMessages)
{
    // open_channel is not called here, so both the message sender and the raw send meet a closed
    // channel; only the raw send reports it, with -1.
    SendLockCfgToMicChargeStub();
    EXPECT_EQ(libusb_bulk_send(reinterpret_cast<const uint8_t*>("\x7E\x7E"), 2), -1);
    EXPECT_TRUE(link->writes.empty());
}

// A request cut anywhere, escapes included, is handled once: the equaliser
// request 03 8D 01 00 answered by one equaliser frame.
TEST_F(ChargeStubTest, FrameAcrossTransfersHandledOnce)
{
    open_channel();
    set_eq([](cnt_5g_mic_cfg&) {});
    // The same six bytes cut inside the message, next to both frame marks, and not at all. The
    // parser has to keep its state from one step to the next.
    const std::vector<std::vector<Bytes>> splits = {
        {{0x7E, 0x03, 0x8D}, {0x01, 0x00, 0x7E}},
        {{0x7E}, {0x03}, {0x8D, 0x01}, {0x00}, {0x7E}},
        {{0x7E, 0x03, 0x8D, 0x01, 0x00, 0x7E}},
    };
    for (const auto& parts : splits) {
        link->writes.clear();
        for (const auto& p : parts) {
            link->reads.push_back({p, 0});
            LibusbBulkRecStep();
        }
        // Counted after the last part, so a request handled twice would show as a second frame.
        ASSERT_EQ(link->writes.size(), 1u);
        EXPECT_EQ(hex_of(link->writes[0]), "7E 09 50 01 01 01 02 03 E8 00 07 7E");
    }
    // An escape cut from its byte: 7D | 5E stands for 7E inside the payload,
    // which makes the request unknown (03 8D 7E 00): nothing is answered.
    link->writes.clear();
    for (const Bytes& p : {Bytes{0x7E, 0x03, 0x8D, 0x7D}, Bytes{0x5E, 0x00, 0x7E}}) {
        link->reads.push_back({p, 0});
        LibusbBulkRecStep();
    }
    EXPECT_TRUE(link->writes.empty());
}

// Three receive errors in a row, or three failed sends, close the channel:
// the error line, the presence flag cleared; the next turn opens it again.
TEST_F(ChargeStubTest, ThreeErrorsCloseAndReopen)
{
    open_channel();
    EXPECT_EQ(sys_state_get_charge_stub_exist_flag(), eOS_TRUE);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; i++) {
        link->reads.push_back({{}, USB_LINK_ERR_TIMEOUT});
        LibusbBulkRecStep();
        // Still open after the first and second error, closed by the third.
        EXPECT_EQ(link->is_open(), i < 2) << i;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:  rcv libusb data failed,err: TIMEOUT, ret:-7"), std::string::npos) << out;
    EXPECT_NE(out.find("Error:  libusb txRx data timeout"), std::string::npos) << out;
    EXPECT_NE(out.find("Close USB port!"), std::string::npos) << out;
    EXPECT_EQ(sys_state_get_charge_stub_exist_flag(), eOS_FALSE);
    // A transfer in between resets the count.
    open_channel();
    EXPECT_EQ(link->opens, 2);
    // Error, error, good transfer, error: three errors in all but never three in a row, so the
    // channel stays open.
    for (int i = 0; i < 4; i++) {
        link->reads.push_back({{}, i == 2 ? 0 : USB_LINK_ERR_IO});
        if (i == 2) link->reads.back().bytes = {0x7E, 0x7E};
        LibusbBulkRecStep();
    }
    EXPECT_TRUE(link->is_open());
    // Failed sends.
    link->writeError = USB_LINK_ERR_IO;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; i++) SendLockCfgToMicChargeStub();
    // A good transfer, so the close seen after this step is due to the failed sends and not to
    // another receive error.
    link->reads.push_back({{0x7E, 0x7E}, 0});
    LibusbBulkRecStep();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error:  bulk send faild, err: ERROR"), std::string::npos) << out;
    EXPECT_FALSE(link->is_open());
    // Unplugged: no open, the flag stays clear.
    link->plugged = false;
    LibusbBulkRecStep();
    EXPECT_FALSE(link->is_open());
    EXPECT_EQ(sys_state_get_charge_stub_exist_flag(), eOS_FALSE);
}

}  // namespace
