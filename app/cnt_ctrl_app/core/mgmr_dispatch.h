// The manager's dispatcher: one table indexed by message type.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"

// A handler acts on one message whose length has been checked against its
// entry; true when the whole device state is to be published after it.
typedef bool (*tMgmrMsgHandler)(const tSvcMsg* msg);

struct tMgmrDispatchEntry {
    uint16_t type;
    const char* name;         // null for a type without a name
    uint32_t minLen;          // payload bytes the handler reads
    tMgmrMsgHandler handler;  // null: the type is ignored
};

// Entries 0..eSVC_MSG_TYPE_MAX, entry i for type i.
extern const tMgmrDispatchEntry g_mgmr_dispatch_table[eSVC_MSG_TYPE_MAX + 1];

typedef enum {
    eMGMR_DISPATCH_INVALID = 0,    // type outside 1..139, or no message
    eMGMR_DISPATCH_SHORT = 1,      // payload shorter than the type needs
    eMGMR_DISPATCH_IGNORED = 2,    // a type the manager does not act on
    eMGMR_DISPATCH_DONE = 3,       // handled
    eMGMR_DISPATCH_PUBLISHED = 4,  // handled, then the whole state published
} eMgmrDispatchResult;

// Dispatches one message on the manager task. Does not free it.
eMgmrDispatchResult CntCtrlRcvMsgProc(const tSvcMsg* msg);

// ---- Handlers, one group per file ----------------------------------------------
// Power, projectors and displays.
bool mgmr_on_pwr_on(const tSvcMsg* msg);
bool mgmr_on_pwr_off(const tSvcMsg* msg);
bool mgmr_on_open_prj(const tSvcMsg* msg);
bool mgmr_on_close_prj(const tSvcMsg* msg);
bool mgmr_on_reset_prj_time(const tSvcMsg* msg);
bool mgmr_on_prj_lamp_on(const tSvcMsg* msg);
bool mgmr_on_prj_lamp_off(const tSvcMsg* msg);
bool mgmr_on_pwr_st_report(const tSvcMsg* msg);
bool mgmr_on_open_hdbt_prj(const tSvcMsg* msg);
bool mgmr_on_close_hdbt_prj(const tSvcMsg* msg);
bool mgmr_on_hdbt_prj_st_report(const tSvcMsg* msg);
bool mgmr_on_only_audio_amp_on(const tSvcMsg* msg);
bool mgmr_on_smart_class_pwr_on(const tSvcMsg* msg);
bool mgmr_on_open_shield_pwr(const tSvcMsg* msg);
bool mgmr_on_close_shield_pwr(const tSvcMsg* msg);
bool mgmr_on_ele_clock_on(const tSvcMsg* msg);
bool mgmr_on_ele_clock_off(const tSvcMsg* msg);
bool mgmr_on_huawei_screen(const tSvcMsg* msg);
// The one-second tick.
bool mgmr_on_watchdog_time(const tSvcMsg* msg);
// Routing, audio and screens.
bool mgmr_on_av_msg(const tSvcMsg* msg);
// System state, network and maintenance.
bool mgmr_on_sys_msg(const tSvcMsg* msg);
// Broadcast: analog and digital sessions, gain and volume (checks its own
// payload lengths).
bool mgmr_on_brdcst_msg(const tSvcMsg* msg);
// RF devices and air conditioners: control, status and power reports, device
// keys and names (checks the exact length of type 43 itself).
bool mgmr_on_rf_msg(const tSvcMsg* msg);
// One handler per group of types, switching on the type.
bool mgmr_on_identity_msg(const tSvcMsg* msg);  // identity, cards, locks, PC
bool mgmr_on_cfg_msg(const tSvcMsg* msg);       // settings
bool mgmr_on_aux_msg(const tSvcMsg* msg);       // microphones, stands, intercom, recorder
