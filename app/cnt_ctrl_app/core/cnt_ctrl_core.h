// Control core: the settings and state store and the central control manager.
#pragma once

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

// Loads the device id, every settings record and the runtime state record.
int central_ctrl_init_sys_state();
// Creates the manager queue and starts the manager task.
int CntCtrlMgmrModuleInit();
