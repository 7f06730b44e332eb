// A video plug-in run inside the framework's playback loop: the test body
// runs as the plug-in main on a real playback handle (STC, command queue,
// DMA pool, demultiplexer task), after the plug-in's set-up when asked.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/multi_media_app/tarvovideo_loop.h"
#include "app/multi_media_app/tarvovideo_play.h"
#include "app/multi_media_app/tarvovideo_setup.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/net_ns.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/ts_stream.h"

// Runs a test's callable as the video plug-in's main function, so the test works on the playback
// handle that the framework hands over. SetUp resets the simulated SDK and fills options_ for one
// multicast transport stream; run then registers plugin_main, opens a handle and enters RMFPMain,
// and run_set_up wraps the test's body in the plug-in's own set-up and closing steps. plugin_main
// receives only the playback handle, so it finds the fixture through a static pointer, while the
// notification callbacks find it through callback_context.
class TarvoRun : public ::testing::Test {
   protected:
    using Body = std::function<void(RMLibPlayHandle*)>;

    void SetUp() override
    {
        // The set-up joins the multicast group.
        ASSERT_TRUE(enter_own_net_ns_with_multicast()) << "needs root for a network namespace";
        media_sdk_sim::reset();
        ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
        ASSERT_EQ(RMFPInitOptions(&options_), RM_OK);
        options_.playback.send_video = true;
        options_.playback.send_audio = true;
        options_.demux.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
        options_.demux.multicast_count = 1;
        snprintf(options_.demux.multicast_address[0], RMFP_MULTICAST_ADDR_SIZE, "239.1.1.1");
        options_.demux.multicast_port[0] = 5000;
    }
    void TearDown() override { RUADestroyInstance(rua_); }

    // Runs body as the plug-in main of one playback.
    void run(Body body)
    {
        // Both must be in place before RMFPMain, because plugin_main uses them without a check.
        body_ = std::move(body);
        current() = this;
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, &TarvoRun::plugin_main);
        RMFPProfile p = {};
        p.magic = RMmagic("01pf");
        ASSERT_EQ(RMFPInitProfile(&p), RM_OK);
        // These fields are filled after RMFPInitProfile so that nothing it writes can replace
        // them.
        p.pRUA = rua_;
        p.callback_context = this;
        p.notify_available_commands = &TarvoRun::on_commands;
        p.notify_command_status = &TarvoRun::on_status;
        RMFPHandle* fh = nullptr;
        ASSERT_EQ(RMFPOpenHandle(&p, &fh), RM_OK);
        // A body can reach the framework handle through handle_ while RMFPMain runs; outside a run
        // it is null.
        handle_ = fh;
        RMFPStreamType type = {RMFP_application_type_TARVO_VIDEO};
        // file_ and options_ are read here, so a test has to change them before it calls run.
        RMFPMain(fh, file_, &type, &options_);
        RMFPCloseHandle(fh);
        handle_ = nullptr;
    }

    // Runs body between the plug-in's set-up and close_resources.
    void run_set_up(Body body)
    {
        // A failed ASSERT here leaves only this lambda, so without workspaces neither the set-up
        // nor the closing steps are tried.
        run([this, body](RMLibPlayHandle* h) {
            ASSERT_TRUE(tarvovideo_alloc_workspaces(h));
            tarvovideo_install_actions(h, &actions_);
            RMstatus end = RM_OK;
            bool ok = tarvovideo_setup(h, &end);
            // The closing steps below run even when the set-up fails, and also after a fatal
            // assertion in body, which returns from body alone.
            if (ok) body(h);
            EXPECT_TRUE(ok) << "set-up ended with " << end;
            close_multicast(h);
            // The status is kept so that a test can check it after the run. The workspaces were
            // allocated first and are released last.
            closeStatus_ = close_resources(h);
            tarvovideo_free_workspaces(h);
        });
    }

   public:
    // Sends TS packets to the run's demultiplexer task.
    static void feed(RMLibPlayHandle* h, const std::vector<uint8_t>& packets)
    {
        // Dereferences h->pDemuxSource, so a test can feed packets only once the handle has its
        // source.
        auto* task = static_cast<DCCDemuxTask*>(h->pDemuxSource->source);
        DCCDemuxTaskSendData(task, packets.data(), static_cast<RMuint32>(packets.size()));
    }
    static void feed_section(RMLibPlayHandle* h, uint16_t pid, const std::vector<uint8_t>& section)
    {
        feed(h, ts_test::psi_packet(pid, section));
    }

   protected:
    // Trace entries since the mark that start with one of the names.
    static std::vector<std::string> calls(size_t from, const std::vector<std::string>& names)
    {
        // Names match as prefixes: "rmlibplay_stop_video_source" finds
        // "rmlibplay_stop_video_source 1". The result keeps the order of the trace, and the break
        // adds an entry once even if two names fit it.
        std::vector<std::string> out;
        std::vector<std::string> all = media_sdk_sim::trace();
        for (size_t i = from; i < all.size(); ++i) {
            for (auto& n : names) {
                if (all[i].compare(0, n.size(), n) == 0) {
                    out.push_back(all[i]);
                    break;
                }
            }
        }
        return out;
    }
    // The index the next trace entry will get: with 12 entries it returns 12, and calls(12, names)
    // skips those twelve.
    static size_t mark() { return media_sdk_sim::trace().size(); }

    RUA* rua_ = nullptr;
    RMFPOptions options_ = {};
    RMfile file_ = nullptr;  // file input (the fileHandle) when set
    RMFPHandle* handle_ = nullptr;
    RMLibPlayBasicActionCallbacks actions_ = {};
    std::vector<RMuint32> commandMasks_;
    std::vector<RMFPCommandStatus> statuses_;
    RMstatus closeStatus_ = RM_OK;

   private:
    static TarvoRun*& current()
    {
        // One pointer serves the whole process, so only one run can be active at a time.
        static TarvoRun* t = nullptr;
        return t;
    }
    static RMstatus plugin_main(RMLibPlayHandle* h)
    {
        current()->body_(h);
        return RM_OK;
    }
    static RMstatus on_commands(void* ctx, RMuint32 mask)
    {
        static_cast<TarvoRun*>(ctx)->commandMasks_.push_back(mask);
        return RM_OK;
    }
    static RMstatus on_status(void* ctx, RMFPCommandStatus* s)
    {
        // Stored by value, so the entries outlive the struct passed to the callback.
        static_cast<TarvoRun*>(ctx)->statuses_.push_back(*s);
        return RM_OK;
    }
    Body body_;
};
