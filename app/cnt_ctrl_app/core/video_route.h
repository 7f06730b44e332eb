// Video routing and HDMI signal detection.
#pragma once

// Video output re-enable after an input change, and the HDMI signal checks
// of each tick. Not built yet: do nothing.
void proj_video_channel_switch_time_proc();
void all_in_one_pc_hdmi_signal_detect();
void cnt_v3_main_board_hdmi_signal_detect();
void cnt_hdmi_signal_auto_detect_proc();
