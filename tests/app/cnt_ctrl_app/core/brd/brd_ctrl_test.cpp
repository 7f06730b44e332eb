// Broadcast control on the manager: start and stop of digital sessions, the
// receiver's stop notice, analog signal, gain and volume.
#include "tests/app/cnt_ctrl_app/core/brd/brd_room_fixture.h"

namespace {

class BrdCtrlTest : public BrdRoomTest {
   protected:
    void SetUp() override
    {
        BrdRoomTest::SetUp();
        if (qid_ == VOS_INVALID_QID) {
            ASSERT_EQ(VosNewQueue(10, 0, &qid_), eOD_RET_SUCCESS);
        }
        BrdReceiverQid = qid_;
        requests();
    }
    void TearDown() override
    {
        requests();
        BrdReceiverQid = VOS_INVALID_QID;
        BrdRoomTest::TearDown();
    }

    // Start requests posted to the receiver since the last call.
    static std::vector<tBrdReceiverMsg> requests()
    {
        std::vector<tBrdReceiverMsg> out;
        tOdMsg raw = nullptr;
        while (VosRxQueue(qid_, VOS_RX_NO_WAIT, 0, &raw) == eOD_RET_SUCCESS) {
            out.push_back(*static_cast<tBrdReceiverMsg*>(raw));
            free(raw);
        }
        return out;
    }

    static tVosQid qid_;
};
tVosQid BrdCtrlTest::qid_ = VOS_INVALID_QID;

TEST_F(BrdCtrlTest, StartHandsTheSessionToTheReceiver)
{
    const std::string name = "\xD3\xEF\xCE\xC4\xBF\xCE";
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(0x0102, "239.1.2.3", 5000, 2, 0x81, name)),
              eMGMR_DISPATCH_PUBLISHED);
    const std::vector<tBrdReceiverMsg> reqs = requests();
    ASSERT_EQ(reqs.size(), 1u);
    const tBrdReceiverMsg& r = reqs[0];
    EXPECT_EQ(r.msgType, eSVC_MSG_TYPE_START_DECOER);
    EXPECT_EQ(r.msgSrc, 0);
    EXPECT_EQ(r.addr, inet_addr("239.1.2.3"));
    EXPECT_EQ(r.port, 5000);
    EXPECT_EQ(r.SesID, 0x0102);
    EXPECT_EQ(r.SessionType, 2);
    EXPECT_EQ(r.StreamType, 1);
    EXPECT_STREQ(r.taskName, name.c_str());

    const brd_ses_desc s = session();
    EXPECT_EQ(s.Decoder_Run, eOS_TRUE);
    EXPECT_EQ(s.Decoder_Started, eOS_TRUE);
    EXPECT_EQ(s.isBrdForced, eOS_TRUE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
    EXPECT_EQ(led(LED_BRCST), 1);
    EXPECT_EQ(sys_state_get_cur_brd_vol(), static_cast<uint8_t>(sys_Cfg_get_brd_vol()));

    // Forced by the server: the panel's broadcast keys are ignored.
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRDCST_OFF, {}, eMSG_SRC_TYPE_KEY), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRDCST_ON, {}, eMSG_SRC_TYPE_KEY), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
}

TEST_F(BrdCtrlTest, MalformedOrRepeatedStartsAreRefused)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(9, "239.1.2.3", 5000)), eMGMR_DISPATCH_PUBLISHED);
    requests();
    Case cases[] = {
        {"address 0", start_req(10, "0.0.0.0", 5000)},
        {"address 255.255.255.255", start_req(10, "255.255.255.255", 5000)},
        {"port 0", start_req(10, "239.1.2.3", 0)},
        {"session id 0", start_req(0, "239.1.2.3", 5000)},
        {"the session already stored", start_req(9, "239.1.2.4", 5002)},
        {"short payload", start_req(10, "239.1.2.3", 5000)},
    };
    cases[5].data.pop_back();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, c.data), eMGMR_DISPATCH_DONE);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(session().sessionId, 9);
        EXPECT_EQ(session().port, 5000);
    }
    // A stop for another session changes nothing; the session's own stop clears it.
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(8)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(session().sessionId, 9);
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(9)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(session().sessionId, 0);
    EXPECT_EQ(session().addr, 0u);
    EXPECT_EQ(session().Decoder_Run, eOS_TRUE);  // until the receiver's notice
}

TEST_F(BrdCtrlTest, NewSessionWaitsForTheReceiversStopNotice)
{
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(1, "239.1.2.3", 5000)), eMGMR_DISPATCH_PUBLISHED);
    requests();
    // The receiver still plays session 1: nothing is posted, nothing reported.
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(2, "239.1.2.4", 5002)), eMGMR_DISPATCH_DONE);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(session().Decoder_Started, eOS_FALSE);
    // Its stop notice starts session 2.
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_DECODE_STOP, {}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_PUBLISHED);
    const std::vector<tBrdReceiverMsg> reqs = requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].SesID, 2);
    EXPECT_EQ(reqs[0].port, 5002);

    // Session 2 stopped and its receiver done: the room (off) leaves broadcast audio.
    sys_state_set_brd_gain(5);
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(2)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_DECODE_STOP, {}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(session().Decoder_Run, eOS_FALSE);
    EXPECT_EQ(sys_state_get_brd_gain(), -64);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_NONE);
    EXPECT_EQ(led(LED_BRCST), 0);
}

TEST_F(BrdCtrlTest, ReceiverThatCannotBeReachedLeavesNoSession)
{
    BrdReceiverQid = VOS_INVALID_QID;
    sys_state_set_brd_gain(5);
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(3, "239.1.2.3", 5000)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(session().sessionId, 0);
    EXPECT_EQ(session().port, 0);
    EXPECT_EQ(session().Decoder_Run, eOS_FALSE);
    EXPECT_EQ(sys_state_get_brd_gain(), -64);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_PC);
    EXPECT_EQ(led(LED_BRCST), 0);
}

TEST_F(BrdCtrlTest, VolumeAndGainFollowTheSession)
{
    // Without a session: ignored.
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET, {20}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(send(eSVC_MSG_TYPE_ADJUST_BRD_GAIN, {3}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_DONE);
    EXPECT_NE(sys_state_get_brd_gain(), 3);

    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(4, "239.1.2.3", 5000)), eMGMR_DISPATCH_PUBLISHED);
    struct Case {
        uint8_t from;
        uint16_t type;
        uint8_t arg;
        uint8_t want;
    };
    const Case cases[] = {
        {2, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 0, 1},   {1, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 0, 1},
        {0, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 0, 1},   {10, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 0, 8},
        {62, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 1, 63}, {63, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 1, 63},
        {255, eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, 1, 1}, {5, eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET, 70, 63},
        {5, eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " type " + std::to_string(c.type) + " arg " + std::to_string(c.arg));
        sys_state_set_cur_brd_vol(c.from);
        EXPECT_EQ(send(c.type, {c.arg}, eMSG_SRC_TYPE_KEY), eMGMR_DISPATCH_PUBLISHED);
        EXPECT_EQ(sys_state_get_cur_brd_vol(), c.want);
    }
    EXPECT_EQ(send(eSVC_MSG_TYPE_ADJUST_BRD_GAIN, {0xFD}, eMSG_SRC_TYPE_BRD), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_brd_gain(), -3);
    // Another audio source: volume messages are ignored.
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    sys_state_set_cur_brd_vol(30);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET, {20}), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_cur_brd_vol(), 30);
}

TEST_F(BrdCtrlTest, AnalogSignalAndDigitalSession)
{
    central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
    c.auto_brdcast_cfg = static_cast<uint8_t>(c.auto_brdcast_cfg | 0x01);
    set_sys_cfg(&c);
    sys_state_set_sys_power(eOS_TRUE);

    EXPECT_EQ(send(eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED, {}, eMSG_SRC_TYPE_GPIO), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_broadcast(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
    EXPECT_EQ(led(LED_BRCST), 1);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS, {}, eMSG_SRC_TYPE_GPIO), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_broadcast(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_cur_audio(), static_cast<eAudiotType>(sys_state_get_def_av()));
    EXPECT_EQ(led(LED_BRCST), 0);

    // While a digital session plays, losing the analog signal only clears its flag.
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(5, "239.1.2.3", 5000)), eMGMR_DISPATCH_PUBLISHED);
    sys_state_set_broadcast(eOS_TRUE);
    EXPECT_EQ(send(eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS, {}, eMSG_SRC_TYPE_GPIO), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_state_get_broadcast(), eOS_FALSE);
    EXPECT_EQ(sys_state_get_cur_audio(), eAUDIO_TYPE_AUDIO_BRDCST);
    EXPECT_EQ(led(LED_BRCST), 1);
    EXPECT_EQ(session().sessionId, 5);
}

TEST_F(BrdCtrlTest, VideoSessionShowsTheBroadcastAndGivesTheProjectorBack)
{
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_cur_proj(ePRJ_INPUT_TYPE_PC);
    ASSERT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_START, start_req(6, "239.1.2.3", 5000, 9, 0x03)), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_get_video_brd_state(), eOS_TRUE);
    EXPECT_EQ(sys_state_get_cur_proj(), ePRJ_INPUT_TYPE_VEDIO);
    EXPECT_EQ(send(eSVC_MSG_TYPE_DGT_BRD_STOP, stop_req(6)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(static_cast<int>(sys_state_get_cur_proj()), static_cast<int>(sys_state_get_def_av()));
}

}  // namespace
