// The player's application options: the display route and windows of the
// video and OSD scalers, and the player's console and display switches.
#pragma once

#include "platform/media_sdk/rm_types.h"

// A window in 1/4096 units of the screen; x and y are the top-left corner
// (source) or the centre (output, OSD).
struct RMWindow {
    RMint32 x;
    RMint32 y;
    RMuint32 width;
    RMuint32 height;
};

struct DisplayOptions {
    RMuint32 route;     // RMFPRouteType
    RMint32 scaler_ID;  // module id of the video scaler, -1 none
    RMint32 osd_scaler_ID;
    struct RMWindow source_window;
    struct RMWindow output_window;
    struct RMWindow osd_window;
    RMuint32 deinterlacingmode;
    RMuint32 contrast;
    RMint32 brightness;
    RMuint32 saturation_cb;
    RMuint32 saturation_cr;
    RMuint32 black_strip_h;
    RMuint32 black_strip_v;
    RMuint32 cut_strip_h;
    RMuint32 cut_strip_v;
    struct {
        RMuint32 color_space;
        RMuint8 y;
        RMuint8 u;
        RMuint8 v;
        RMuint8 bits;
    } strip_color;
    RMuint32 scalingmode;
    RMuint32 video_alpha;
    RMuint32 OSD_alpha;
};

struct AppOptions {
    struct DisplayOptions disp;
    RMuint32 subtitles_osd_height;
    RMuint32 UserSurfaceMode;
    RMbool LoadUCODE;
    RMbool use_http_caching;
    RMbool UseTerminal;
    RMbool open_font_from_file;
    RMbool allow_special_keys;
    RMbool no_disp;
    RMbool no_close;
    RMbool disable_debug_logging;
    RMbool start_in_pause;
    RMint32 hdmi_nice;
    RMuint32 BoardIndex;
    RMuint32 EngineIndex;
};
