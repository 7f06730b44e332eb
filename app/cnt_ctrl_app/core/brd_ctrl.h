// Digital broadcast sessions: start and stop requests, the hand-over to the
// broadcast receiver and its stop notice. Manager task only.
#pragma once

#include "app/cnt_ctrl_app/store/svc_msg.h"

// Broadcast gain while no stream reports one (-64).
constexpr int8_t BRD_GAIN_RESET = static_cast<int8_t>(192);

// True when the receiver was started for a new session.
bool dgt_brd_ctrl_start(const tSvcMsg* msg);
// Always 0.
int dgt_brd_ctrl_stop(const tSvcMsg* msg);
// Posts the stored session to the receiver: 1 when posted, else 0.
int start_decoder();
// The receiver stopped: 1, or the result of start_decoder for a session that
// arrived meanwhile.
int on_decoder_stoped();
