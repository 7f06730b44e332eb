// Readings of the RS485 environment sensors on the USB-serial port.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/env_para_rep.h"

// A copy of the live readings. Not built yet: an empty record (nothing valid).
tThirdPartyEnvParaDevRepInfo sys_state_get_third_party_env_para_rep_info();
// Sets the validity word of the live readings. Not built yet: does nothing.
void sys_state_set_third_party_env_para_info_ValidF(uint32_t flag);
