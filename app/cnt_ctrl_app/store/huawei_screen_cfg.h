// Huawei screens: settings record and the one-second timer.
#pragma once

#include "lib/records/records.h"

// A copy of the screen settings (not built yet: an empty record, no screens);
// the screens' one-second timer (not built yet: nothing).
huaWeiScreenCfgInfo_t sys_cfg_get_huawei_screen_cfg();
void proc_huawei_screen_timer();
