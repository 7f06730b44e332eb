#include "app/cnt_ctrl_app/core/elec_clock.h"

void proc_elec_clock() {}
