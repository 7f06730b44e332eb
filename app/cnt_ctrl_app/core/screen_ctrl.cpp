#include "app/cnt_ctrl_app/core/screen_ctrl.h"

void scrn_ctrl_auto_scroll_stop() {}

void hdbt_scrn_ctrl_auto_scroll_stop() {}
