/*
 * Checks the player's C interface without opening a stream: the session block, the receiver's
 * refusal, a memory fill and the creation of the player contexts. The context test depends on its
 * own order: it clears the global board instance, sees the start-up refused, then creates the
 * instance and starts again.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/multi_media_app/multi_media.h"

TEST(BrdSession, InfoIsZeroedAndNeverNull)
{
    stream_descr_info_t* info = GetBrdSessionInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, GetBrdSessionInfo());
    stream_descr_info_t zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(info, &zero, sizeof zero), 0);
}

TEST(BrdSession, ReceiverRefusesMessagesBeforeItStarts)
{
    tBrdReceiverMsg msg = {};
    EXPECT_EQ(SendMsgToBrdReceiver(&msg), -1);
    EXPECT_EQ(SendMsgToBrdReceiver(nullptr), -1);
}

TEST(SdkHooks, RMMemsetFillsWithTheLowByte)
{
    unsigned char buf[6] = {1, 2, 3, 4, 5, 6};
    // The fill value is cut to its low byte, so 0x1AB writes 0xAB. Starting at buf + 1 with length
    // 4 leaves the 1 and the 6 as guards on both sides.
    EXPECT_EQ(RMMemset(buf + 1, 0x1AB, 4), buf + 1);
    const unsigned char want[6] = {1, 0xAB, 0xAB, 0xAB, 0xAB, 6};
    EXPECT_EQ(memcmp(buf, want, sizeof buf), 0);
}

TEST(PlayerContexts, NeedTheBoardInstanceAndCarryItFirst)
{
    // Without the board's SDK instance the player cannot start.
    gpRUAP = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitTarvoMediaPlayCrtlInfo(), eAV_OP_RET_FAILURE);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gTarvoMediaPlayCtrlInfo.pMainVideoContext, nullptr);

    InitSigmaFirstInfo();
    ASSERT_NE(gpRUAP, nullptr);
    ASSERT_EQ(InitTarvoMediaPlayCrtlInfo(), eAV_OP_RET_SUCCESS);
    multi_media_contex_type* video = gTarvoMediaPlayCtrlInfo.pMainVideoContext;
    ASSERT_NE(video, nullptr);
    ASSERT_NE(gTarvoMediaPlayCtrlInfo.pMainAudioContext, nullptr);
    EXPECT_EQ(video->pRUA, gpRUAP);

    // System-block pins go through the video context's instance.
    SystemBlock_GPIO_type set = {12, 1};
    ASSERT_EQ(RUASetProperty(video->pRUA, SystemBlock, RMSystemBlockPropertyID_GPIO, &set, sizeof set, 0), RM_OK);
    // level starts at 0, so the 1 expected below must come from reading the pin back.
    RMuint32 pin = 12, level = 0;
    ASSERT_EQ(RUAExchangeProperty(gpRUAP, SystemBlock, RMSystemBlockPropertyID_GPIOInput, &pin, sizeof pin, &level,
                                  sizeof level),
              RM_OK);
    EXPECT_EQ(level, 1u);
    // The same call that took pin 12 must refuse pin 16.
    SystemBlock_GPIO_type bad = {16, 1};
    EXPECT_NE(RUASetProperty(video->pRUA, SystemBlock, RMSystemBlockPropertyID_GPIO, &bad, sizeof bad, 0), RM_OK);
}
