#include "app/cnt_ctrl_app/core/lock_act.h"

void proc_ctrl_ele_lock_act() {}

void IcSuccessdDelayUsedAction() {}
