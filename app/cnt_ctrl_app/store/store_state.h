// Runtime state of the room: the state record, device id, RF state and device
// tables. One header per concern; this one gathers them for the manager.
//
// Single values are atomics and may be used from any task. Records that callers
// use in place are handed out as a StoreGuard that holds the record's lock:
// keep it short-lived and call no other store accessor while holding it.
#pragma once

#include "app/cnt_ctrl_app/store/state_86box.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "app/cnt_ctrl_app/store/state_disp_port.h"
#include "app/cnt_ctrl_app/store/state_face_ai.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/state_text_file.h"
#include "app/cnt_ctrl_app/store/state_types.h"
