/*
 * Drives the display output calls against the simulated SDK. Options set by the caller go through
 * an apply and are read back from the JSON file that the simulator writes under the temporary
 * board root, while CEC traffic injected into the simulator comes back through the display
 * context. A context is first initialised, then connected to an RUA instance before options can be
 * applied, and closed at the end. The simulator's state is shared by the whole process, so both
 * tests reset it when they finish.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/media_sdk/media_sdk.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"

TEST(DisplayOutput, EveryApplyWritesWhatTheOutputsWereGiven)
{
    TempBoardRoot root;
    struct RUA* rua = nullptr;
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    rmoutput_display_options opt;
    rmoutput_display_config conf;
    memset(&opt, 0, sizeof opt);
    memset(&conf, 0, sizeof conf);
    struct rmoutput_hwlib* hw = nullptr;
    struct dh_context* dh = nullptr;
    ASSERT_EQ(rmoutput_init_display_context(&opt, &conf, &hw, &dh), RM_OK);
    // Not connected to the chip yet.
    EXPECT_EQ(rmoutput_apply_display_options(hw, dh, &opt, &conf), RM_INVALIDMODE);
    // Connects the context to the RUA instance, without which an apply is refused. The refused
    // call above isn't counted, so the first good one is number 1.
    ASSERT_EQ(rmoutput_rua_fill_callbacks(rua, hw), RM_OK);

    opt.hd.standard = EMhwlibTVStandard_720p60;
    // The record holds decimal numbers: 0x41 is written as 65.
    opt.hd.output_enable_mask = 0x41;
    // The quotes in the name check the escaping: each must appear in the JSON with a backslash
    // before it.
    snprintf(opt.hdmi.edid_force_filename, sizeof opt.hdmi.edid_force_filename, "%s", "/x/hdmi\"1280\".bin");
    conf.cav.output_enable = 1;
    ASSERT_EQ(rmoutput_apply_display_options(hw, dh, &opt, &conf), RM_OK);
    std::string json = root.read("/run/display.json");
    EXPECT_NE(json.find("\"applies\": 1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"hd\": {\"standard\": 112, \"output_enable_mask\": 65,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"edid_force_filename\": \"/x/hdmi\\\"1280\\\".bin\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"cav_output_enable\": 1"), std::string::npos) << json;

    opt.hd.standard = EMhwlibTVStandard_1080p60;
    // The same context is applied again, so the count goes to 2 and the new standard replaces the
    // old one in the file.
    ASSERT_EQ(rmoutput_apply_display_options(hw, dh, &opt, &conf), RM_OK);
    json = root.read("/run/display.json");
    EXPECT_NE(json.find("\"applies\": 2,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"standard\": 97,"), std::string::npos) << json;

    media_sdk_sim::fail("rmoutput_apply_display_options", RM_ERROR);
    EXPECT_EQ(rmoutput_apply_display_options(hw, dh, &opt, &conf), RM_ERROR);
    // A failed apply leaves the file as the last good one wrote it.
    EXPECT_NE(root.read("/run/display.json").find("\"applies\": 2,"), std::string::npos);
    EXPECT_EQ(rmoutput_display_close(hw, dh, &opt, &conf), RM_OK);
    media_sdk_sim::reset();
    RUADestroyInstance(rua);
}

TEST(DisplayOutput, CecTrafficOfTheSinkReachesTheControlRecord)
{
    rmoutput_display_options opt = {};
    rmoutput_display_config conf = {};
    struct rmoutput_hwlib* hw = nullptr;
    struct dh_context* dh = nullptr;
    ASSERT_EQ(rmoutput_init_display_context(&opt, &conf, &hw, &dh), RM_OK);
    // A power request of true must arrive as a standby request and not as a wakeup. It and the
    // play mode are injected first, and a single update carries both into dh->cec.
    media_sdk_sim::cec_power_request(true);
    media_sdk_sim::cec_play_mode(37);
    ASSERT_EQ(rmoutput_display_update(hw, dh, &opt, &conf), RM_OK);
    EXPECT_TRUE(dh->cec.Update && dh->cec.StandbyRequest && !dh->cec.WakeupRequest);
    EXPECT_TRUE(dh->cec.PlayModeUpdate);
    EXPECT_EQ(dh->cec.PlayMode, 37u);
    RMbool pressed = 0;
    RMuint8 initiator = 0, code = 0;
    // Nothing has been pressed yet, which is reported as RM_PENDING and not as an error.
    EXPECT_EQ(rmoutput_cec_received_user_command(dh, &pressed, &initiator, &code), RM_PENDING);
    media_sdk_sim::cec_user_command(1, 4, 68);
    // User commands are fetched by this call directly, without an update in between.
    ASSERT_EQ(rmoutput_cec_received_user_command(dh, &pressed, &initiator, &code), RM_OK);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(initiator, 4);
    EXPECT_EQ(code, 68);
    // Requests of the device go out at the next update.
    dh->cec.RequestFeatureAbort = 1;
    dh->cec.FeatureAbortAddr = 4;
    dh->cec.FeatureAbortOpcode = 0x44;
    ASSERT_EQ(rmoutput_display_update(hw, dh, &opt, &conf), RM_OK);
    // The update clears the request once it is sent, so the next one doesn't send it again. The
    // trace shows opcode 0x44 in decimal, as 68.
    EXPECT_FALSE(dh->cec.RequestFeatureAbort);
    EXPECT_EQ(media_sdk_sim::trace_count("CEC feature abort 4 68 0"), 1);
    rmoutput_display_close(hw, dh, &opt, &conf);
    media_sdk_sim::reset();
}
