// Routing, audio, screen and system messages through the manager's
// dispatcher, on the simulated board with the panel on a pseudo-terminal.
#include <unistd.h>

#include <cstring>

#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "lib/records/record_file.h"
#include "tests/app/cnt_ctrl_app/core/power/power_room_fixture.h"

namespace {

// Sends messages to the manager's dispatcher by number or name and compares its answer with the
// room state, LEDs, panel frames, queued messages and files that result. send() builds a message,
// dispatches it and frees it; a counter replaces the publishing step, so an answer of PUBLISHED
// can be checked against a real call. Tests set room power and sources first, because the same
// message may be refused in one state and accepted in another. Frames and queued messages are
// drained before an action, so what is read afterwards belongs to it.
int g_published = 0;

class MgmrAvSysTest : public PowerRoomTest {
   protected:
    void SetUp() override
    {
        PowerRoomTest::SetUp();
        g_published = 0;
        // The lambda captures nothing, which is why its count lives at namespace scope and is set
        // to zero for every test.
        cnt_mgmr().procs.PubDeviceAllStateToServer = [] { ++g_published; };
    }

    static eMgmrDispatchResult send(uint16_t type, const Bytes& data = {}, uint16_t src = eMSG_SRC_TYPE_KEY)
    {
        tSvcMsg* m = AllocSvcMsg(src, type, static_cast<uint32_t>(data.size()));
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!data.empty()) memcpy(m->data, data.data(), data.size());
        eMgmrDispatchResult r = eMGMR_DISPATCH_INVALID;
        quiet([&] { r = CntCtrlRcvMsgProc(m); });
        // Dispatching does not take over the message; the sender still owns it and frees it here.
        FreeSvcMsg(m);
        return r;
    }
};

TEST_F(MgmrAvSysTest, AudioAndRoutingCases)
{
    struct Case {
        const char* what;
        bool roomOn;
        eAudiotType audio;
        uint16_t src;
        uint16_t type;
        Bytes data;
        eMgmrDispatchResult want;
    };
    // Apart from type 10, which clears mute, the rows must leave the state alone. Volume 64 is
    // answered DONE with the volume still 20, while VolumeGoesToThePanel has 33 accepted, so the
    // top of the range lies somewhere from 33 to 63.
    const Case cases[] = {
        {"server asks for broadcast video",
         true,
         eAUDIO_TYPE_AUDIO_PC,
         eMSG_SRC_TYPE_MQTT,
         5,
         {4},
         eMGMR_DISPATCH_PUBLISHED},
        {"volume 64", true, eAUDIO_TYPE_AUDIO_PC, eMSG_SRC_TYPE_KEY, 11, {64}, eMGMR_DISPATCH_DONE},
        {"volume while the audio is off",
         true,
         eAUDIO_TYPE_AUDIO_NONE,
         eMSG_SRC_TYPE_KEY,
         11,
         {10},
         eMGMR_DISPATCH_DONE},
        {"mute on while off", false, eAUDIO_TYPE_AUDIO_PC, eMSG_SRC_TYPE_KEY, 9, {}, eMGMR_DISPATCH_DONE},
        {"mute off while off", false, eAUDIO_TYPE_AUDIO_PC, eMSG_SRC_TYPE_KEY, 10, {}, eMGMR_DISPATCH_PUBLISHED},
        {"volume without its byte", true, eAUDIO_TYPE_AUDIO_PC, eMSG_SRC_TYPE_KEY, 11, {}, eMGMR_DISPATCH_SHORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys_state_set_sys_power(c.roomOn ? eOS_TRUE : eOS_FALSE);
        sys_state_set_cur_audio(c.audio);
        // Set again for every row, so one row's effect cannot carry into the next. Volume starts
        // at 20, which differs from the 64 and 10 being sent, and mute starts on, so that type 10
        // has something to clear.
        sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
        sys_state_set_audio_vol(20);
        sys_state_set_mute(eOS_TRUE);
        frames();
        g_published = 0;
        EXPECT_EQ(send(c.type, c.data, c.src), c.want);
        // Ties the answer to the effect: PUBLISHED must come with exactly one publish, and DONE or
        // SHORT with none.
        EXPECT_EQ(g_published, c.want == eMGMR_DISPATCH_PUBLISHED ? 1 : 0);
        EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_PC);
        EXPECT_EQ(sys_state_get_audio_vol(), 20);
        EXPECT_EQ(sys_state_get_mute(), c.type == 10 ? eOS_FALSE : eOS_TRUE);
    }
}

TEST_F(MgmrAvSysTest, VolumeGoesToThePanel)
{
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    frames();
    EXPECT_EQ(send(11, {33}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_audio_vol(), 33);
    // The last byte is the volume in hex: 33 is 0x21.
    EXPECT_TRUE(has(frames(), "03 29 00 21"));
}

TEST_F(MgmrAvSysTest, MicrophoneKeysFollowTheAudioSource)
{
    sys_state_set_sys_power(eOS_TRUE);
    // With no audio or with broadcast audio the key must be refused, so the microphone stays off
    // and nothing is published.
    for (eAudiotType a : {eAUDIO_TYPE_AUDIO_NONE, eAUDIO_TYPE_AUDIO_BRDCST}) {
        sys_state_set_cur_audio(a);
        sys_state_set_mic_state(eOS_FALSE);
        EXPECT_EQ(send(7), eMGMR_DISPATCH_DONE);
        EXPECT_EQ(sys_state_get_mic_state(), eOS_FALSE);
    }
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    EXPECT_EQ(send(7), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_mic_state(), eOS_TRUE);
    EXPECT_EQ(CntCtrlGetLed(LED_MIC_STATE), 1);
    // Unlike the key, this message carries the wanted state as a byte; 0 switches the microphone
    // off.
    EXPECT_EQ(send(32, {0}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_mic_state(), eOS_FALSE);
    EXPECT_EQ(CntCtrlGetLed(LED_MIC_STATE), 0);
}

TEST_F(MgmrAvSysTest, MonitorKeyTogglesBetweenPcAndVdp)
{
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_cur_cnt_mon(ePRJ_INPUT_TYPE_PC);
    EXPECT_EQ(send(6), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_VDP);
    EXPECT_EQ(CntCtrlGetLed(LED_SEC_DISP_VDP), 1);
    EXPECT_EQ(send(6), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_PC);
    EXPECT_EQ(CntCtrlGetLed(LED_SEC_DISP_PC), 1);
    // With the room off the key is still answered PUBLISHED, but the monitor source must stay at
    // PC.
    sys_state_set_sys_power(eOS_FALSE);
    EXPECT_EQ(send(6), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_cur_cnt_mon(), ePRJ_INPUT_TYPE_PC) << "room off: reported only";
}

TEST_F(MgmrAvSysTest, FiveEqualHotPlugSamplesMakeOneEvent)
{
    // Input 0's plug level is bit 4 of the I2C switch's control byte.
    auto sample = [&](uint8_t level) {
        CntWritePca9545(level ? 0x10 : 0x00);
        testing::internal::CaptureStdout();
        tSvcMsg* m = AllocSvcMsg(eMSG_SRC_TYPE_GPIO, eSVC_MSG_TYPE_HDMI_HPD_EVENT, 0);
        CntCtrlRcvMsgProc(m);
        FreeSvcMsg(m);
        const std::string out = testing::internal::GetCapturedStdout();
        // Looks for the plug-in line of input 0, spelled exactly as the log has it; an unplug
        // event would not be counted.
        return out.find("HDMI cable is pluged in!!!!, idx:0") != std::string::npos;
    };
    int events = 0;
    // A level that flips for one sample and returns makes none.
    events += sample(1);
    events += sample(0);
    // The samples so far run 1, 0, 1, 1, 1, 1. The 0 has to restart the count: if the first 1
    // still counted, the fourth 1 of this loop would be the fifth and make an event too early.
    for (int i = 0; i < 4; ++i) events += sample(1);
    EXPECT_EQ(events, 0);
    events += sample(1);  // the fifth equal sample
    EXPECT_EQ(events, 1);
    // A level that stays put after its event must not make another one.
    for (int i = 0; i < 6; ++i) events += sample(1);
    EXPECT_EQ(events, 1);
}

TEST_F(MgmrAvSysTest, SameTroubleTwiceWritesItsFileOnce)
{
    sys_state_set_sys_power(eOS_FALSE);
    sys_state_set_cnt_trb_st(0);
    // The byte is a bit number, not a mask: sending 0 below sets bit 0 and gives state 1. Bit 1 is
    // dropped while the room is off.
    EXPECT_EQ(send(89, {1}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 0u) << "bit 1 while off";
    const uint64_t before = record_file_write_count();
    send(89, {0});
    send(89, {0});
    // Two identical reports cost one file write, because the second changes nothing.
    EXPECT_EQ(record_file_write_count() - before, 1u);
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 1u);
    EXPECT_EQ(CntCtrlGetLed(LED_CNT_TRB_CNT), 1);
    // Bit numbers of a 32-bit word end at 31, so 32 must leave the state as it was.
    send(89, {32});
    EXPECT_EQ(sys_state_get_cnt_trb_st(), 1u);
}

TEST_F(MgmrAvSysTest, OfflineDuringABroadcastQueuesOneStop)
{
    open_manager_queue();
    // Empties the queue, so the one message expected below can only come from the offline event.
    drain_messages();
    {
        // The braces end the life of b before send() runs the handler that looks at the same
        // session.
        auto b = sys_state_get_dgt_brd();
        b->sessionId = 0x1234;
    }
    send(40);
    {
        auto b = sys_state_get_dgt_brd();
        // With the session back at 0, the second offline message has no broadcast to stop and must
        // queue nothing.
        b->sessionId = 0;
    }
    const auto msgs = drain_messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, eSVC_MSG_TYPE_DGT_BRD_STOP);
    EXPECT_EQ(msgs[0].src, eMSG_SRC_TYPE_MQTT);
    // The session id travels low byte first, so 0x1234 becomes 34 12.
    EXPECT_EQ(hex_of(msgs[0].data), "34 12");
    send(40);
    EXPECT_TRUE(drain_messages().empty());
}

TEST_F(MgmrAvSysTest, AddressResetWritesTheDefaultsAndReboots)
{
    CntSetBoardVersion(6);  // a board with the VLAN switch
    const uint8_t net[16] = {1, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x01, 0xA8, 0xC0};
    // The length is passed explicitly because the bytes contain zeros, where a plain C string
    // would end.
    root_.write("/opt/smp86xx/netcfg", std::string(reinterpret_cast<const char*>(net), sizeof net));
    root_.write("/opt/smp86xx/usr/etc/boa/default.passwd", "admin:default\n");
    root_.write("/opt/smp86xx/usr/etc/boa/www.passwd", "admin:changed\n");
    root_.write("/opt/smp86xx/vlancfg", "x");
    root_.write("/opt/smp86xx/vlanBinCfg/a", "x");
    // The log is compared as the old text plus one line, so a second reboot or any other logged
    // action fails the test.
    const std::string before = root_.read("/run/actions.log");
    send(50);
    // Little-endian words; the server address kept from the old file.
    const uint8_t want[16] = {0x0A, 0x01, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF,
                              0x01, 0x01, 0xA8, 0xC0, 0x05, 0x01, 0xA8, 0xC0};
    EXPECT_EQ(root_.read("/opt/smp86xx/netcfg"), std::string(reinterpret_cast<const char*>(want), sizeof want));
    EXPECT_EQ(root_.read("/opt/smp86xx/usr/etc/boa/www.passwd"), "admin:default\n");
    EXPECT_NE(access(root_.at("/opt/smp86xx/vlancfg").c_str(), F_OK), 0);
    EXPECT_NE(access(root_.at("/opt/smp86xx/vlanBinCfg").c_str(), F_OK), 0);
    EXPECT_EQ(root_.read("/run/actions.log"), before + "reboot\n");
    EXPECT_EQ(CntCtrlGetLed(LED_POWER), 4);
    // A failed EXPECT does not leave the test, so the board version is put back even then.
    CntSetBoardVersion(0);
}

TEST_F(MgmrAvSysTest, DisableSwitchesTheRoomOffFirst)
{
    // The room has to be on first, or the switch-off by message 39 could not be seen.
    quiet(sys_ctrl_power_on);
    EXPECT_EQ(send(39), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_sys_power(), eOS_FALSE);
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 0);
    EXPECT_EQ(send(38), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(central_ctrl_get_sys_enable_stat(), 1);
}

TEST_F(MgmrAvSysTest, ResetKeyHeldShowsOnThePowerLed)
{
    struct Case {
        bool roomOn;
        bool trouble;
        uint8_t value;
        uint8_t led;
    };
    // Value 1 gives LED state 0. With value 0 the room and trouble flags choose: 2 or 1 with the
    // room on, 4 or 3 with it off, the first of each pair when there is trouble.
    for (const Case& c : {Case{true, false, 1, 0}, Case{true, true, 0, 2}, Case{true, false, 0, 1},
                          Case{false, true, 0, 4}, Case{false, false, 0, 3}}) {
        sys_state_set_sys_power(c.roomOn ? eOS_TRUE : eOS_FALSE);
        sys_state_set_manual_trouble(c.trouble ? eOS_TRUE : eOS_FALSE);
        // The value sits in the fourth data byte, behind three zeros.
        send(72, {0, 0, 0, c.value});
        EXPECT_EQ(CntCtrlGetLed(LED_POWER), c.led) << c.roomOn << c.trouble << int(c.value);
    }
}

TEST_F(MgmrAvSysTest, AddressResetWithoutANetworkFileKeepsServerZero)
{
    // The result of unlink is ignored, so the test holds whether or not the fixture made the file.
    unlink(root_.at("/opt/smp86xx/netcfg").c_str());
    send(50);
    const std::string n = root_.read("/opt/smp86xx/netcfg");
    ASSERT_EQ(n.size(), 16u);
    // Bytes 12 to 15 are the server address, which AddressResetWritesTheDefaultsAndReboots sees
    // copied from the old file; with no file to copy from they stay zero.
    EXPECT_EQ(n.substr(12), std::string(4, '\0'));
}

}  // namespace
