// A playback plug-in for tests: takes commands from the framework's queue
// until its quit action runs (or it is told to end), and counts what it saw.
#pragma once

#include <atomic>

#include "platform/media_sdk/media_sdk.h"

struct TestPlugin {
    static std::atomic<int>& quits()
    {
        static std::atomic<int> n{0};
        return n;
    }
    static std::atomic<int>& started()
    {
        static std::atomic<int> n{0};
        return n;
    }
    // Set to end the playback as if the stream had ended.
    static std::atomic<bool>& end_now()
    {
        static std::atomic<bool> b{false};
        return b;
    }
    // What the plug-in main returns.
    static std::atomic<int>& result()
    {
        static std::atomic<int> s{RM_OK};
        return s;
    }
    static void reset()
    {
        quits() = 0;
        started() = 0;
        end_now() = false;
        result() = RM_OK;
    }

    static RMstatus main(struct RMLibPlayHandle* h)
    {
        struct Context {
            bool cleanup;
        } ctx{false};
        RMLibPlayBasicActionCallbacks actions = {};
        h->pBasicActions = &actions;
        h->pMainContext = &ctx;
        rmlibplay_process_command_fill_common(h);
        actions.quit = [](struct RMLibPlayHandle* p) {
            static_cast<Context*>(p->pMainContext)->cleanup = true;
            quits()++;
            return RM_OK;
        };
        started()++;
        while (!ctx.cleanup && !end_now()) {
            RMFPPlaybackCommand c;
            if (rmlibplay_get_command(h, &c, 5000) == RM_OK) rmlibplay_process_command(h, &c);
        }
        return static_cast<RMstatus>(result().load());
    }
};
