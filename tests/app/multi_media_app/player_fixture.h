// A simulated board with the player set up on it, and the test plug-in
// standing in for both of the program's plug-ins.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/multi_media_app/multi_media.h"
#include "platform/media_sdk/sdk_sim.h"
#include "tests/support/temp_board_root.h"
#include "tests/support/test_plugin.h"

class PlayerTest : public testing::Test {
   protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        root.write("/sim/board.conf", "rtc_stopped = 1\n");
        VosInit();
        media_sdk_sim::reset();
        TestPlugin::reset();
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_VIDEO, TestPlugin::main);
        media_sdk_sim::set_plugin(RMFP_application_type_TARVO_AUDIO, TestPlugin::main);
    }
    void TearDown() override
    {
        CloseTarvoVideo();
        CloseTarvoAudio();
        media_sdk_sim::reset();
        CntSetBoardVersion(0);
    }

    // Board of the given version, configured resolution and HDMI audio flag;
    // the player set up on it.
    void start(uint8_t boardVersion, int resolution = 0, bool hdmiAudio = true, bool pictureAdjust = false)
    {
        central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
        cfg.vga_resolution = static_cast<uint8_t>(resolution);
        cfg.reserved2 = static_cast<uint8_t>((hdmiAudio ? 0 : 1) | (pictureAdjust ? 2 : 0));
        set_sys_cfg(&cfg);
        CntSetBoardVersion(boardVersion);
        InitSigmaFirstInfo();
        testing::internal::CaptureStdout();
        eAvOpRet rc = InitTarvoMediaPlayCrtlInfo();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, eAV_OP_RET_SUCCESS);
    }

    static void wait_until_quit()
    {
        while (TarvoPlayerIsQuit() != eOS_TRUE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static int hdmi_threads() { return media_sdk_sim::thread_count("HDMIUpdateThread"); }

    TempBoardRoot root;
};
