/*
 * Downloads panel logos on one background thread. LogoWorkerSubmit leaves a request in a single
 * slot and wakes the thread, which copies it out, downloads and reports without holding the lock.
 */
#include "app/cnt_ctrl_app/core/logo_worker.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/cnt_ctrl_app/lan/app_upgrade.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"

namespace {

// Only 1 saves the record; 0 and -1 are both published as 0.
void real_finish(const tMqttLogoPicUpgrade* rec, int result)
{
    if (result == 1) {
        save_pic_upgrade_cfg(rec);
        PubPicUpgradeToLocalServer();
        PubDeviceLogoPicSyncResultToServer(1);
    } else {
        PubDeviceLogoPicSyncResultToServer(0);
    }
}

struct LogoWorker {
    std::mutex mu;
    std::condition_variable cv;
    tLogoWorkerOps ops = logo_worker_real_ops();
    tMqttLogoPicUpgrade pending{};
    bool hasPending = false;
    bool running = false;
    bool started = false;

    void run()
    {
        for (;;) {
            tMqttLogoPicUpgrade rec;
            tLogoWorkerOps use;
            {
                std::unique_lock<std::mutex> lock(mu);
                // The condition also covers a request submitted during a download, when nobody was
                // waiting for the notification.
                cv.wait(lock, [this] { return hasPending; });
                rec = pending;
                hasPending = false;
                // Set under the same lock that empties the slot, so LogoWorkerBusy sees no idle
                // gap between waiting and running.
                running = true;
                // The copy lets LogoWorkerSetOps change the functions during a download without
                // affecting it.
                use = ops;
            }
            // The text may fill its field without a terminator.
            const uint32_t len = static_cast<uint32_t>(strnlen(rec.logoUpgradeInfo, sizeof rec.logoUpgradeInfo));
            const int result = use.download(len, rec.logoUpgradeInfo, rec.syncVal);
            use.finish(&rec, result);
            std::lock_guard<std::mutex> lock(mu);
            running = false;
        }
    }
};

// Lives for the whole process; its thread is never stopped.
LogoWorker& worker()
{
    // Never destroyed, so the detached thread cannot outlive the mutex it uses.
    static LogoWorker* w = new LogoWorker;
    return *w;
}

}  // namespace

tLogoWorkerOps logo_worker_real_ops()
{
    return tLogoWorkerOps{procServerLogoPicUpgrade, real_finish};
}

void LogoWorkerSetOps(const tLogoWorkerOps& ops)
{
    LogoWorker& w = worker();
    std::lock_guard<std::mutex> lock(w.mu);
    w.ops = ops;
}

void LogoWorkerSubmit(const tMqttLogoPicUpgrade& rec)
{
    LogoWorker& w = worker();
    {
        std::lock_guard<std::mutex> lock(w.mu);
        w.pending = rec;
        w.hasPending = true;
        if (!w.started) {
            w.started = true;
            std::thread([&w] { w.run(); }).detach();
        }
    }
    w.cv.notify_one();
}

bool LogoWorkerBusy()
{
    LogoWorker& w = worker();
    std::lock_guard<std::mutex> lock(w.mu);
    return w.hasPending || w.running;
}
