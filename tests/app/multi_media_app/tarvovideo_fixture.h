// A video plug-in handle on a real demultiplexer task, with zeroed workspaces.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/multi_media_app/tarvovideo.h"
#include "platform/media_sdk/sdk_sim.h"

class TarvoVideoFixture : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // The simulator's trace is shared between tests, so it is cleared before anything is
        // opened.
        media_sdk_sim::reset();
        ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
        ASSERT_EQ(DCCOpenDemuxTask(rua_, &task_), RM_OK);
        // Plug-in code reaches the task through h_.pDemuxSource, and the two workspaces through
        // h_.pMainContext and its specific_context.
        demuxSource_.source = task_;
        h_.pRUA = rua_;
        h_.application_type = RMFP_application_type_TARVO_VIDEO;
        h_.profile.magic = RMmagic("01pl");
        h_.pDemuxSource = &demuxSource_;
        h_.pMainContext = &dc_;
        dc_.specific_context = tc_.get();
        dc_.video_module_ID = EMHWLIB_MODULE(VideoDecoder, 0);
        dc_.audio_module_ID[0] = EMHWLIB_MODULE(AudioDecoder, 0);
        dc_.audio_module_ID_count = 1;
        // Marks that no PMT PID is in the list yet; the zero from the initialisation would be a
        // valid position, the first entry.
        tc_->position_of_pmt_pid_in_pid_handle_list = 0xFFFFFFFFu;
        h_.playback_options.send_video = true;
        h_.playback_options.send_audio = true;
        h_.demux_options.system_type = RM_SYSTEM_MPEG2_TRANSPORT;
    }
    void TearDown() override
    {
        // The task was opened on the RUA instance, so it goes first.
        DCCCloseDemuxTask(task_);
        RUADestroyInstance(rua_);
    }

    // All other fields stay zero; a test that needs a codec sets it on the returned profile.
    RMlibplay_pid_profile pid(RMuint32 type, RMuint16 value)
    {
        RMlibplay_pid_profile p = {};
        p.type = type;
        p.pid = value;
        return p;
    }
    int used_pids() const
    {
        int n = 0;
        for (auto& e : tc_->pid_handle_list) n += e.handle != nullptr;
        return n;
    }
    // Looks at the first handle of each entry only.
    int used_outputs() const
    {
        int n = 0;
        for (auto& o : tc_->pid_output_handle_list) n += o.handle[0] != nullptr;
        return n;
    }

    RUA* rua_ = nullptr;
    DCCDemuxTask* task_ = nullptr;
    RMLibPlaySource demuxSource_ = {};
    RMLibPlayHandle h_ = {};
    demux_context dc_ = {};
    // make_unique value-initialises the context, so its lists start out with null handles.
    std::unique_ptr<tarvovideo_context> tc_ = std::make_unique<tarvovideo_context>();
};
