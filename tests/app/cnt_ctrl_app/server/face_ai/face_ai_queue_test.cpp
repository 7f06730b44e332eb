// The face-AI task on its own thread: while a search blocks, only the newest
// image waits, and an image that waited too long is dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/cnt_ctrl_app/server/cnt_server.h"
#include "app/cnt_ctrl_app/server/face_ai_queue.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "tests/app/cnt_ctrl_app/server/face_ai/face_fixture.h"
#include "tests/support/wait_until.h"

namespace {

// A stepped clock the task may read while the test steps it.
class SharedClock : public SysClock {
   public:
    uint64_t mono_ms() override { return mono_.load(); }
    time_t wall_s() override { return 1700000000 + static_cast<time_t>(mono_.load() / 1000); }
    void advance_ms(uint64_t ms) { mono_ += ms; }

   private:
    std::atomic<uint64_t> mono_{5000000};
};

const std::string kSearch = "/v1//face-sets/set1/search";

class FaceQueueTest : public face_test::FaceAiTest {
   protected:
    static void SetUpTestSuite() { face_test::make_manager_queue(); }
    void SetUp() override
    {
        FaceAiTest::SetUp();
        resetTaskState_ = false;  // the task owns its state
        sys_clock_set(&shared_);
        set_face_cfg(1);
        store_service(1);
        sys_state_set_sys_power(eOS_FALSE);
    }
    void post_image(const std::string& text)
    {
        ASSERT_EQ(
            SendMsgToFaceAiMgmt(eFACE_AI_MSG_TYPE_FACE_DATA_RCV, text.c_str(), static_cast<uint32_t>(text.size() + 1)),
            0);
    }
    size_t searches() const { return only(gw_.requests(), "POST").size(); }
    SharedClock shared_;
};

TEST_F(FaceQueueTest, WhileASearchBlocksOnlyTheNewestImageWaits)
{
    EXPECT_EQ(SendMsgToFaceAiMgmt(eFACE_AI_MSG_TYPE_FACE_DATA_RCV, "x", 2), -1);  // no task yet
    ASSERT_EQ(CtrlFaceAiModuleInit(), 0);
    FakeHttpAnswer held{200, "{\"faces\":[]}", {}, 0};
    held.hold = true;
    gw_.script("POST", kSearch, held);
    gw_.script("POST", kSearch, {200, "{\"faces\":[]}", {}, 0});
    post_image("IMG0");
    ASSERT_TRUE(wait_until([&] { return searches() == 1; }));
    // Twenty images, one per half second, while the answer is held for 12 s.
    for (int i = 1; i <= 20; ++i) {
        shared_.advance_ms(500);
        post_image("IMG" + std::to_string(i));
    }
    shared_.advance_ms(2000);
    gw_.release_held();
    ASSERT_TRUE(wait_until([&] { return searches() == 2; }));
    EXPECT_NE(gw_.requests()[1].body.find("\"IMG20\""), std::string::npos);
    gw_.script("POST", kSearch, held);

    // An image that waited more than 10 s behind a blocked search is dropped.
    shared_.advance_ms(10000);
    post_image("IMG21");
    ASSERT_TRUE(wait_until([&] { return searches() == 3; }));
    shared_.advance_ms(100);
    post_image("IMG22");
    shared_.advance_ms(10001);
    gw_.release_held();
    // Something the test can see after the image was handled: a face-list.
    ai_->script("POST", "/api/ai/face-list", {200, "{\"status\":0,\"data\":{\"faces\":[]}}", {}, 0});
    uint8_t auth[32] = {1, 'u', '1'};
    ASSERT_EQ(SendMsgToFaceAiMgmt(4, auth, sizeof auth), 0);
    ASSERT_TRUE(wait_until([&] { return ai_->request_count() == 1; }));
    EXPECT_EQ(searches(), 3u);
}

}  // namespace
