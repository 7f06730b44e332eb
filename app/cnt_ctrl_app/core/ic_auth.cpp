#include "app/cnt_ctrl_app/core/ic_auth.h"

void proc_ic_id_keep_alive() {}

void proc_ic_info_auth_after_time_out() {}
