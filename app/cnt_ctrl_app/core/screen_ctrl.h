// Screen control: the first screen and the HDBaseT screen.
#pragma once

#include "platform/vos/vos.h"

// Stop the first screen / the HDBaseT screen when its scroll time ends.
// Not built yet: do nothing.
void scrn_ctrl_auto_scroll_stop();
void hdbt_scrn_ctrl_auto_scroll_stop();
