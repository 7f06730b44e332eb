// Defaults of the settings records as the main program uses them. (The CGI
// programs share the layouts but keep defaults of their own.)
#pragma once

#include "lib/records/records.h"

// The reset value of the main record: all zero, the ten characters of the
// device id in desc bytes 0..9.
void records_main_reset_ctrl_cfg(central_ctrl_cfg* cfg, const char* devId);
// Builds the 484-byte devcfg image: the record and its byte sum.
void records_build_dev_cfg(const central_ctrl_cfg* cfg, dev_cfg* image);

void records_main_dft_sys_adv_cfg(cnt_sys_adv_cfg* cfg);
void records_main_dft_power_interface_cfg(cnt_power_interface_cfg* cfg);
void records_main_dft_smart_class_cfg(cnt_smart_class_cfg* cfg);
void records_main_dft_5g_mic_cfg(cnt_5g_mic_cfg* cfg);
void records_main_dft_third_rec_cfg(cnt_rec_dev_cfg* cfg);
#define REC_MAIN_DFT_SHIELD_STATE 2
