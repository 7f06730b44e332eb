// The panel logo download on its worker thread: the tick keeps running while
// a download hangs, requests wait or are replaced, the result is published
// once and a current logo saves its record.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/core/logo_worker.h"
#include "app/cnt_ctrl_app/core/srv_settings.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "tests/app/cnt_ctrl_app/core/tick/tick_fixture.h"
#include "tests/support/wait_until.h"

namespace {

// A stand-in download that holds until released, and what it was asked.
struct StandIn {
    // Guards the members below, which the worker thread writes and the test thread reads. Waiting
    // on cv gives the mutex up, so a test can look at urls while a download hangs.
    std::mutex mu;
    std::condition_variable cv;
    bool open = true;
    int result = 1;
    std::vector<std::string> urls;
    std::vector<int> results;
};
StandIn g_standIn;

int stand_in_download(uint32_t len, const char* dataP, uint32_t)
{
    std::unique_lock<std::mutex> lock(g_standIn.mu);
    // Noted before the wait, so started() already counts a download that is still held. Pointer
    // and length are used together because the text need not end in a zero.
    g_standIn.urls.emplace_back(dataP, len);
    // The condition is looked at before sleeping: with open already true the call passes straight
    // through, and a release that came earlier is not missed.
    g_standIn.cv.wait(lock, [] { return g_standIn.open; });
    // As the real download does when it is over.
    sys_state_set_req_logo_sync_flag(eOS_FALSE);
    return g_standIn.result;
}

void recording_finish(const tMqttLogoPicUpgrade*, int result)
{
    std::lock_guard<std::mutex> lock(g_standIn.mu);
    g_standIn.results.push_back(result);
}

class LogoWorkerTest : public TickTest {
   protected:
    void SetUp() override
    {
        TickTest::SetUp();
        {
            // The lock ends with this block, before the worker is given its new functions.
            std::lock_guard<std::mutex> lock(g_standIn.mu);
            g_standIn.open = true;
            g_standIn.result = 1;
            g_standIn.urls.clear();
            g_standIn.results.clear();
        }
        LogoWorkerSetOps({stand_in_download, recording_finish});
        sys_state_set_req_logo_sync_flag(eOS_FALSE);
        SetPanelFwUpgradeTaskActive(eOS_FALSE);
    }
    void TearDown() override
    {
        release();
        EXPECT_TRUE(wait_until([] { return !LogoWorkerBusy(); }));
        LogoWorkerSetOps(logo_worker_real_ops());
        SetPanelFwUpgradeTaskActive(eOS_FALSE);
        sys_state_set_req_logo_sync_flag(eOS_FALSE);
        TickTest::TearDown();
    }

    static tSvcLogoUpgradeMsg request(const std::string& url, uint32_t type = eLOGO_TYPE_CNT_PANEL, uint32_t sync = 5)
    {
        tSvcLogoUpgradeMsg m{};
        // Copies no more than the field holds. A text of 256 bytes fills it without a terminating
        // zero; a shorter one is followed by the zeros from above.
        memcpy(m.info, url.data(), std::min(url.size(), sizeof m.info));
        m.syncVal = sync;
        m.type = type;
        return m;
    }
    static void hold()
    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        g_standIn.open = false;
    }
    static void release()
    {
        {
            std::lock_guard<std::mutex> lock(g_standIn.mu);
            g_standIn.open = true;
        }
        // Notified after the mutex is free, so the woken worker can take it at once.
        g_standIn.cv.notify_all();
    }
    static size_t started()
    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        return g_standIn.urls.size();
    }
    static std::vector<int> results()
    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        // Returns a copy made under the lock; the worker may add to the original as soon as the
        // lock is gone.
        return g_standIn.results;
    }
};

TEST_F(LogoWorkerTest, OtherLogoTypesAreIgnoredAndAFirmwarePushOnlySetsTheFlag)
{
    procLogoPicUpgrade(request("/a.jpg", eLOGO_TYPE_PXO1_FOREGROUND));
    procLogoPicUpgrade(request("/b.jpg", eLOGO_TYPE_PXO1_BACKGROUND));
    EXPECT_FALSE(LogoWorkerBusy());
    EXPECT_EQ(sys_state_get_req_logo_sync_flag(), eOS_FALSE);

    SetPanelFwUpgradeTaskActive(eOS_TRUE);
    procLogoPicUpgrade(request("/c.jpg"));
    EXPECT_FALSE(LogoWorkerBusy());
    EXPECT_EQ(sys_state_get_req_logo_sync_flag(), eOS_TRUE);
    // The request made during the firmware push leaves a raised flag behind but no download,
    // neither running nor waiting.
    EXPECT_EQ(started(), 0u);
}

TEST_F(LogoWorkerTest, HangingDownloadLeavesTheTickRunningAndPublishesOnce)
{
    hold();
    sys_state_set_req_logo_sync_flag(eOS_TRUE);
    procLogoPicUpgrade(request("/logo.jpg"));
    // The ticks start only once the worker is inside the download; otherwise some of them could
    // run before it hangs.
    ASSERT_TRUE(wait_until([] { return started() == 1; }));
    // Thirty ticks while the download hangs: each one returns, and the
    // server is not asked again meanwhile.
    std::vector<std::string> calls = tick(30);
    EXPECT_EQ(count(calls, "PubDeviceLogoPicSyncInfoToServer"), 0);
    EXPECT_TRUE(LogoWorkerBusy());
    EXPECT_TRUE(results().empty());
    release();
    ASSERT_TRUE(wait_until([] { return !LogoWorkerBusy(); }));
    EXPECT_EQ(results(), std::vector<int>{1});
    EXPECT_EQ(count(tick(5), "PubDeviceLogoPicSyncInfoToServer"), 0);
    EXPECT_EQ(results(), std::vector<int>{1});
}

TEST_F(LogoWorkerTest, RequestsWaitForTheRunningOneAndTheNewestWins)
{
    hold();
    procLogoPicUpgrade(request("/first.jpg"));
    ASSERT_TRUE(wait_until([] { return started() == 1; }));
    // Both arrive while the first is held. There is room for one waiting request, so the third
    // takes the place of the second, which is never downloaded.
    procLogoPicUpgrade(request("/second.jpg"));
    procLogoPicUpgrade(request("/third.jpg"));
    EXPECT_EQ(started(), 1u);
    release();
    // The worker counts as busy until the waiting request is finished too, so one wait covers both
    // downloads.
    ASSERT_TRUE(wait_until([] { return !LogoWorkerBusy(); }));
    std::lock_guard<std::mutex> lock(g_standIn.mu);
    EXPECT_EQ(g_standIn.urls, (std::vector<std::string>{"/first.jpg", "/third.jpg"}));
    EXPECT_EQ(g_standIn.results, (std::vector<int>{1, 1}));
}

TEST_F(LogoWorkerTest, CurrentLogoSavesItsRecordAFailedOneDoesNot)
{
    LogoWorkerSetOps({stand_in_download, logo_worker_real_ops().finish});
    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        g_standIn.result = -1;
    }
    const std::string before = root_.read(REC_PATH_PIC_UPGRADE);
    procLogoPicUpgrade(request("/bad.jpg"));
    // Both conditions are needed: the count shows that this request reached the download, the idle
    // worker that its result has been dealt with.
    ASSERT_TRUE(wait_until([] { return started() == 1 && !LogoWorkerBusy(); }));
    EXPECT_EQ(root_.read(REC_PATH_PIC_UPGRADE), before);

    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        g_standIn.result = 1;
    }
    // The text fills its 256 bytes: it is read within them.
    const tSvcLogoUpgradeMsg req = request(std::string(256, 'u'), eLOGO_TYPE_CNT_PANEL, 77);
    procLogoPicUpgrade(req);
    ASSERT_TRUE(wait_until([] { return started() == 2 && !LogoWorkerBusy(); }));
    {
        std::lock_guard<std::mutex> lock(g_standIn.mu);
        EXPECT_EQ(g_standIn.urls.back(), std::string(256, 'u'));
    }
    // The record is the whole request, byte for byte, with its type and the sync value 77.
    EXPECT_EQ(root_.read(REC_PATH_PIC_UPGRADE), std::string(reinterpret_cast<const char*>(&req), sizeof req));
}

}  // namespace
