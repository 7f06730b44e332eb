// Settings records of the store: loading, defaults, accessors and write-back.
// One header per concern; this one gathers them for the manager.
//
// Each record has a lock of its own. Getters of single fields copy the value
// out under it; getters that hand a record out for reading in place return a
// StoreGuard that holds the lock while the caller uses it (keep it short, call
// nothing else meanwhile). Saves replace the record and write its file whole
// (temporary file and rename).
#pragma once

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
