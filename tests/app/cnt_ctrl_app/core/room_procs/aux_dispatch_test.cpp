// Dispatch of the microphone, charging-stand, telnet and short messages, and
// the speaker relay's choice while a broadcast plays in an empty room.
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/recorder_ctrl.h"
#include "app/cnt_ctrl_app/core/tick_handler.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/app/cnt_ctrl_app/core/room_procs/room_procs_fixture.h"

namespace {

// Feeds hand-built payloads to the manager's dispatcher and checks the room state they leave
// behind, the partial state reports they cause and the relay's position tick by tick. A trace
// hook, in place while a test runs, collects the report calls in a global list, and pubs() empties
// it, so a check sees just the reports since the previous one. The stand and microphone state is
// shared by the process, so SetUp clears it first; otherwise a report could match old state and
// publish nothing.
std::mutex g_pubMutex;
std::vector<std::string> g_pubs;

// Keeps the argument text only: the compared name is 28 characters long, so call + 28 starts at
// the parenthesis, as in "(0x8000)".
void note_pub(const char* call)
{
    if (strncmp(call, "PubDeviceStateUpdateToServer", 28) != 0) return;
    std::lock_guard<std::mutex> lock(g_pubMutex);
    g_pubs.push_back(call + 28);
}

class AuxDispatchTest : public RoomProcsTest {
   protected:
    void SetUp() override
    {
        RoomProcsTest::SetUp();
        sys_state_reset_charge_stub_st();
        state_mic_filter_clear();
        // Empties the global list while the hook is not yet installed, so neither an earlier test
        // nor the base SetUp leaves a report in it.
        pubs();
        tick_set_trace(&note_pub);
    }
    void TearDown() override
    {
        // The hook goes before the base teardown, so reports made while the room shuts down are
        // not collected.
        tick_set_trace(nullptr);
        RoomProcsTest::TearDown();
    }
    // Partial state reports since the last call: "(0x8000)", ...
    static std::vector<std::string> pubs()
    {
        std::lock_guard<std::mutex> lock(g_pubMutex);
        std::vector<std::string> out;
        // The swap returns the list and empties the global one under a single lock; a report
        // arriving meanwhile waits for the next call and is not lost.
        out.swap(g_pubs);
        return out;
    }
    // Most significant byte first: 0x11 becomes 0, 0, 0, 0x11.
    static std::vector<uint8_t> be32(uint32_t v)
    {
        return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v)};
    }
    // A panel-wired stand report: flags, levels, stand id, microphone A and B.
    static std::vector<uint8_t> stand(uint8_t flags, uint32_t stubId, uint32_t micA, uint8_t levelA = 80)
    {
        std::vector<uint8_t> d = {flags, levelA, 0};
        // Five words after three leading bytes make 23 bytes, with the stand id at offset 3 and
        // microphone A's id at offset 7.
        for (uint32_t v : {stubId, micA, 7u, 0u, 0u}) {
            const std::vector<uint8_t> b = be32(v);
            d.insert(d.end(), b.begin(), b.end());
        }
        return d;
    }
    // One leading byte more than the panel-wired form: 4 + 5 * 4 = 24 bytes, so an appended byte
    // is the 25th.
    static std::vector<uint8_t> stand_5g(uint32_t stubId)
    {
        std::vector<uint8_t> d = {1, 0, 60, 0};
        for (uint32_t v : {stubId, 0x21u, 3u, 0u, 0u}) {
            const std::vector<uint8_t> b = be32(v);
            d.insert(d.end(), b.begin(), b.end());
        }
        return d;
    }
    static MicStInfo mic(unsigned i)
    {
        auto stub = sys_state_get_charge_stub_st();
        return stub->micSt[i];
    }
    static uint8_t stub_st()
    {
        auto stub = sys_state_get_charge_stub_st();
        return stub->micStubSt;
    }
};

TEST_F(AuxDispatchTest, MicrophoneReportWithThreeRecordsOnlySetsTheOnlineState)
{
    sys_state_set_wireless_mic_online_st(eOS_FALSE);
    // Byte 0 is the online state, byte 1 the record count. With a count of 3 the state is still
    // taken although no record follows, but no entry is filled.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 3}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_wireless_mic_online_st(), eOS_TRUE);
    EXPECT_EQ(mic(0).micId, 0u);
    EXPECT_TRUE(pubs().empty());

    // One microphone in use: its entry, published once; the same level again is nothing new.
    dispatch(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 1, 0, 0, 0, 0x11, 55});
    // A record takes five bytes, a four-byte id and then the level, so 0, 0, 0, 0x11, 55 reads as
    // id 0x11 at level 55.
    EXPECT_EQ(mic(0).micId, 0x11u);
    EXPECT_EQ(mic(0).micOnlineSt, eMIC_CUR_STATE_USING);
    EXPECT_EQ(mic(0).micChargeval, 55);
    dispatch(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 1, 0, 0, 0, 0x11, 55});
    EXPECT_EQ(pubs(), std::vector<std::string>{"(0x10000)"});
}

TEST_F(AuxDispatchTest, SameStandReportTwicePublishesOnce)
{
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, stand(0x04, 77, 0)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, stand(0x04, 77, 0)), eMGMR_DISPATCH_DONE);
    // The first report differs from the state cleared in SetUp and is published; the second
    // changes nothing.
    EXPECT_EQ(pubs(), std::vector<std::string>{"(0x8000)"});
    EXPECT_EQ(stub_st(), 1);
    auto stub = sys_state_get_charge_stub_st();
    EXPECT_EQ(stub->micStubId, 77u);
    EXPECT_EQ(stub->micSlotSt[0], 2) << "occupied, no microphone";
}

TEST_F(AuxDispatchTest, FiveGStandStateFromItsOptionalByte)
{
    // The optional 25th byte picks the stand state: 0 gives 3, 1 gives 2, and a value such as 9
    // gives 1, the same as leaving the byte out.
    const struct {
        std::vector<uint8_t> extra;
        uint8_t want;
    } cases[] = {{{}, 1}, {{0}, 3}, {{1}, 2}, {{9}, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> d = stand_5g(5);
        d.insert(d.end(), c.extra.begin(), c.extra.end());
        dispatch(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, d);
        EXPECT_EQ(stub_st(), c.want) << d.size() << " bytes";
    }
    EXPECT_EQ(mic(0).micId, 0x21u);
    EXPECT_EQ(mic(0).micType, eMIC_TYPE_LB27M);
    // A stand id of 0 overrides the rest: the same payload with id 5 gave state 1.
    dispatch(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, stand_5g(0));
    EXPECT_EQ(stub_st(), 0) << "no stand id";
}

TEST_F(AuxDispatchTest, MicrophoneBackOnTheStandIsPublishedAfterItsFilterTime)
{
    // Puts microphone 0x11 in use first, so that the stand report below is a change from using to
    // charging.
    dispatch(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 1, 0, 0, 0, 0x11, 55});
    pubs();
    dispatch(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, stand(0x05, 77, 0x11));
    EXPECT_EQ(mic(0).micOnlineSt, eMIC_CUR_STATE_CHARGING);
    EXPECT_EQ(pubs(), std::vector<std::string>{"(0x8000)"}) << "the stand, not yet the microphone";
    int at = 0;
    // Ticks one at a time to find the exact tick of the microphone's report. Twelve leaves two
    // spare ticks after the expected tenth, and at stays 0 if the report never comes.
    for (int i = 1; i <= 12 && at == 0; ++i) {
        run_ticks(1);
        for (const std::string& p : pubs()) {
            if (p == "(0x10000)") at = i;
        }
    }
    EXPECT_EQ(at, 10);
}

TEST_F(AuxDispatchTest, ShortPayloadsAreDroppedWithAnErrorLine)
{
    sys_state_set_wireless_mic_online_st(eOS_FALSE);
    // Besides the empty payloads, several rows stop one byte short: 6 bytes where result 2 needs 7
    // for address and port, 11 where two microphone records need 2 + 2 * 5 = 12, and 23 where a 5G
    // stand report has 24.
    const struct {
        uint16_t type;
        std::vector<uint8_t> data;
    } cases[] = {
        {eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {}},
        {eSVC_MSG_TYPE_IP_TALK_REQ_RESULT, {2, 127, 0, 0, 2, 0x13}},
        {eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1}},
        {eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, {1, 2, 0, 0, 0, 0x11, 55, 0, 0, 0, 0x12}},
        {eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, std::vector<uint8_t>(23, 1)},
        {eSVC_MSG_TYPE_RECORD_CTRL, {}},
        {eSVC_MSG_TYPE_TELNET_CTRL, {}},
        {eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP, {}},
        {eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, {}},
        {eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG, std::vector<uint8_t>(127, 'a')},
    };
    for (const auto& c : cases) {
        tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_MQTT, c.type, static_cast<uint32_t>(c.data.size()));
        for (size_t i = 0; i < c.data.size(); ++i) msg->data[i] = c.data[i];
        testing::internal::CaptureStdout();
        // Called directly, not through the fixture's dispatch(), which runs quietly and returns
        // only the result, while this test needs the printed text.
        const eMgmrDispatchResult r = CntCtrlRcvMsgProc(msg);
        const std::string out = testing::internal::GetCapturedStdout();
        FreeSvcMsg(msg);
        EXPECT_NE(r, eMGMR_DISPATCH_PUBLISHED) << c.type;
        // rfind with position 0 matches only at the very start, so the error line must be the
        // first thing printed.
        EXPECT_EQ(out.rfind("Error:  ", 0), 0u) << c.type << ": " << out;
    }
    EXPECT_EQ(sys_state_get_wireless_mic_online_st(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_cnt_ip_talk_ip(), 0u);
    EXPECT_EQ(stub_st(), 0);
    EXPECT_FALSE(cnt_get_aux_dev_info_by_idx(0));

    // A panel-wired stand report reads what it carries; the rest counts 0.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, {0x04, 50, 0, 0, 0, 1}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(stub_st(), 1);
    auto stub = sys_state_get_charge_stub_st();
    // The payload ends after three of the four id bytes. 0, 0, 1 and a missing byte counted as 0
    // give 0x00000100.
    EXPECT_EQ(stub->micStubId, 0x100u);
}

TEST_F(AuxDispatchTest, RecorderMessageActsOnlyWithTheRecorderEnabled)
{
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_record_state(eCNT_CTRL_RECORD_STAT_OFF);
    // Edits a copy and saves it, so the change goes through the store's own save call.
    cnt_rec_dev_cfg rec = *sys_cfg_get_third_rec_cfg();
    rec.recEnFlag = 0;
    save_sys_third_rec_cfg(&rec);
    // Both dispatches return the same result, so only the record state shows whether the recorder
    // was asked to power on.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_RECORD_CTRL, {eHOST_TO_REC_CMD_TYPE_PWR_ON}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OFF);
    rec.recEnFlag = 1;
    save_sys_third_rec_cfg(&rec);
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_RECORD_CTRL, {eHOST_TO_REC_CMD_TYPE_PWR_ON}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_record_state(), eCNT_CTRL_RECORD_STAT_OPENING);
}

TEST_F(AuxDispatchTest, TelnetSwitchRunsTheDaemonCommands)
{
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_TELNET_CTRL, {1}), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_sys_telnet_ctrl(), eOS_TRUE);
    dispatch(eSVC_MSG_TYPE_TELNET_CTRL, {0});
    EXPECT_EQ(sys_state_get_sys_telnet_ctrl(), eOS_FALSE);
    std::ifstream f(root_.at("/run/actions.log"));
    std::stringstream s;
    s << f.rdbuf();
    // Searches the whole log, so lines written before do not matter, but the two commands must
    // follow each other directly, start first.
    EXPECT_NE(s.str().find("telnetd\npkill telnetd\n"), std::string::npos) << s.str();
}

TEST_F(AuxDispatchTest, RelayStaysOnTheCentreForThreeTicksThenTakesTheAnalogLine)
{
    adv([](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 1; });
    sys_state_set_sys_power(eOS_FALSE);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    sys_state_set_lock_state(eOS_FALSE);
    {
        // The inner block drops the session handle before the relay steps run.
        auto ses = sys_state_get_dgt_brd();
        ses->sessionId = 9;
        ses->SessionType = 0;
    }
    // Restarts the relay's tick count, so the three ticks are counted from here.
    ResetAudSwitchTimeCnt();
    std::vector<int> relay;
    for (int i = 0; i < 5; ++i) {
        proc_aud_brd_switch_timer();
        relay.push_back(sys_state_get_lock_state());
    }
    // 1 is the centre and 0 the analog line. The state was set to 0 beforehand, so the first 1
    // comes from the timer step itself.
    EXPECT_EQ(relay, (std::vector<int>{1, 1, 1, 0, 0}));
    {
        auto ses = sys_state_get_dgt_brd();
        ses->sessionId = 0;
    }
    adv([](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 0; });
}

}  // namespace
