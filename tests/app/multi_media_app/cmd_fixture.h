// A player context with a display and its CEC record, keys typed on a piped
// console, and the command that results.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/multi_media_app/player_internal.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/app/multi_media_app/stdin_feed.h"

class PlayerCmd : public testing::Test {
   protected:
    void SetUp() override
    {
        global_use_term = 0;
        media_sdk_sim::reset();
        ctx = static_cast<multi_media_contex_type*>(calloc(1, sizeof *ctx));
        ASSERT_EQ(rmoutput_init_display_context(&opt, &conf, &ctx->pHWLib, &ctx->dh_info), RM_OK);
        ctx->display_opt = &opt;
        ctx->display_conf = &conf;
        ASSERT_EQ(init_application_options(&ctx->AppOptions), RM_OK);
    }
    void TearDown() override
    {
        if (ctx->pHWLib != nullptr) rmoutput_display_close(ctx->pHWLib, ctx->dh_info, &opt, &conf);
        free(ctx);
        global_use_term = 1;
        media_sdk_sim::reset();
    }

    // The command for what is typed (bytes, then any further keys answered
    // one at a time); out gets what was printed.
    RMstatus get(const std::string& bytes, RMuint32 mask, std::vector<std::string> more = {})
    {
        StdinFeed in;
        if (!bytes.empty()) in.now(bytes);
        if (!more.empty()) in.keys(more);
        testing::internal::CaptureStdout();
        RMstatus st = _get_command(ctx, mask, &cmd, 100000);
        out = testing::internal::GetCapturedStdout();
        return st;
    }

    RMuint32 deck() const { return ctx->dh_info->cec.DeckInfo; }

    multi_media_contex_type* ctx = nullptr;
    rmoutput_display_options opt = {};
    rmoutput_display_config conf = {};
    RMFPPlaybackCommand cmd = {};
    std::string out;
};
