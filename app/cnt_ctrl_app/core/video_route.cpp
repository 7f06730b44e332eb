#include "app/cnt_ctrl_app/core/video_route.h"

void proj_video_channel_switch_time_proc() {}

void all_in_one_pc_hdmi_signal_detect() {}

void cnt_v3_main_board_hdmi_signal_detect() {}

void cnt_hdmi_signal_auto_detect_proc() {}
