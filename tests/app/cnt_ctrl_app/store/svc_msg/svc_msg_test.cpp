/*
 * Checks how messages reach the manager through the global queue id CntrCtrlQid. While the id is
 * invalid a post fails and the sender keeps its message; once a queue is set, each posting
 * function must build a message with the right source, type and payload. The test plays the
 * manager: it takes messages off the queue with receive and frees them. The first test needs the
 * id still unset, so the second one puts it back when done.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"

namespace {

// Returns null when the queue stays empty for the short wait, which callers use as the end of the
// messages. A message that is returned belongs to the caller, who must free it.
tSvcMsg* receive(tVosQid qid)
{
    void* msg = nullptr;
    if (VosRxQueue(qid, 1, 0, &msg) != eOD_RET_SUCCESS) return nullptr;
    return static_cast<tSvcMsg*>(msg);
}

}  // namespace

TEST(SvcMsg, PostsAreRefusedUntilTheManagerQueueExists)
{
    // The whole test rests on this state, so it stops at once if something has already installed a
    // queue.
    ASSERT_EQ(CntrCtrlQid.load(), VOS_INVALID_QID);
    tSvcMsg* msg = AllocSvcMsg(eMSG_SRC_TYPE_KEY, eSVC_MSG_TYPE_PWR_ON, 0);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(SendMsgToCntCtrlMgmr(msg), -1);  // the caller still owns it
    FreeSvcMsg(msg);

    testing::internal::CaptureStdout();
    EXPECT_EQ(SendBntMsg(eSVC_MSG_TYPE_PWR_ON, "x", 1), -1);
    EXPECT_EQ(SendGpioMsg(eSVC_MSG_TYPE_IP_RESET), -1);
    // Both wrappers report the failure themselves, with a carriage return and no newline. The
    // direct post above happened before the capture and is not part of this text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  Send msg fail!\rError:  Send msg fail!\r");
}

TEST(SvcMsg, PostingFunctionsFillSourceTypeAndPayload)
{
    VosInit();
    tVosQid qid = VOS_INVALID_QID;
    ASSERT_EQ(VosNewQueue(400, 8, &qid), eOD_RET_SUCCESS);
    // This has to come before the table, because the posting functions are called while the table
    // is being initialised.
    CntrCtrlQid = qid;

    const uint8_t card[4] = {0xde, 0xad, 0xbe, 0xef};
    // Each row's first field is the result of a real call. Braced initialisers are evaluated in
    // order, so the messages wait in the queue in row order and the loop below can match them one
    // by one.
    struct Case {
        int rc;
        uint16_t src;
        uint16_t type;
        std::vector<uint8_t> payload;
    } cases[] = {
        {SendIcDataToMgrCtrl(eSVC_MSG_TYPE_IC_READER_DATA, card, 4),
         eMSG_SRC_TYPE_IC_READER,
         eSVC_MSG_TYPE_IC_READER_DATA,
         {0xde, 0xad, 0xbe, 0xef}},
        {SendNfcDetectDataToMgrCtrl(eMSG_SRC_TYPE_LOCAL_SERVER, eSVC_MSG_TYPE_IC_READER_DATA, card, 2),
         eMSG_SRC_TYPE_LOCAL_SERVER,
         eSVC_MSG_TYPE_IC_READER_DATA,
         {0xde, 0xad}},
        {SendBntMsg(eSVC_MSG_TYPE_PWR_ON, nullptr, 0), eMSG_SRC_TYPE_KEY, eSVC_MSG_TYPE_PWR_ON, {}},
        {SendGpioMsg(eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH), eMSG_SRC_TYPE_GPIO, eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH, {}},
        // The power value travels most significant byte first.
        {SendPwrReportMsg(eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT, 0x01020304),
         eMSG_SRC_TYPE_GPIO,
         eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT,
         {1, 2, 3, 4}},
        {SendCtrlMsg(eSVC_MSG_TYPE_SET_SYS_CFG, card, 1), eMSG_SRC_TYPE_NET, eSVC_MSG_TYPE_SET_SYS_CFG, {0xde}},
        {SendBrdGinMsg(eSVC_MSG_TYPE_ADJUST_BRD_GAIN, card + 3, 1),
         eMSG_SRC_TYPE_BRD,
         eSVC_MSG_TYPE_ADJUST_BRD_GAIN,
         {0xef}},
        // No payload is copied when the data pointer is NULL, whatever the length.
        {sendMsgToMgmt(eSVC_MSG_TYPE_SYS_OFFLINE, nullptr, 8), eMSG_SRC_TYPE_MQTT, eSVC_MSG_TYPE_SYS_OFFLINE, {}},
        {sendMsgToMgmr(eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE, eMSG_SRC_TYPE_SERIAL, card, 3),
         eMSG_SRC_TYPE_SERIAL,
         eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE,
         {0xde, 0xad, 0xbe}},
        {SendMsgToMainCtrlMgmt(eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ, card, 1),
         eMSG_SRC_TYPE_REC_DEV,
         eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ,
         {0xde}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, 0);
        tSvcMsg* msg = receive(qid);
        // Without a message there is nothing to compare, and the fields below would be read
        // through a null pointer.
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->msgSrc, c.src);
        EXPECT_EQ(msg->msgType, c.type);
        EXPECT_EQ(msg->ndResponse, 0);
        // The length is checked before the payload is built from it, so a wrong length ends the
        // test instead of reading beyond the data.
        ASSERT_EQ(msg->length, c.payload.size());
        EXPECT_EQ(std::vector<uint8_t>(msg->data, msg->data + msg->length), c.payload) << "type " << c.type;
        FreeSvcMsg(msg);
    }
    // Nothing may be left over: a function that posted twice would show up here.
    EXPECT_EQ(receive(qid), nullptr);

    // Several senders at once: every message arrives once.
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([] {
            // The senders' results are not looked at; a refused or lost post appears as a total
            // below 4000.
            for (int i = 0; i < 1000; ++i) SendGpioMsg(eSVC_MSG_TYPE_IP_RESET);
        });
    }
    for (auto& s : senders) s.join();
    int got = 0;
    // Reading starts after all senders have been joined, so an empty queue really means the end.
    while (tSvcMsg* msg = receive(qid)) {
        ++got;
        FreeSvcMsg(msg);
    }
    EXPECT_EQ(got, 4000);
    // Restores the state that the first test asserts, so the tests can be repeated in one process.
    CntrCtrlQid = VOS_INVALID_QID;
}
