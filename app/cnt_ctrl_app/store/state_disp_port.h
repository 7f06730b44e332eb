// Display ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

typedef enum : uint32_t {
    eCNT_DISP_PORT_TYPE_PRJ = 0,
    eCNT_DISP_PORT_TYPE_HDBT = 1,
    eCNT_DISP_PORT_TYPE_MON_LCD = 2,
    // Array size of the record table and first rejected index, so a new port has to come before it
    // and raise this value.
    eCNT_DISP_PORT_TYPE_MAX = 3,
} eCntDispPortType;

struct tDispPortSt {
    uint8_t dispPortSt;
    uint8_t dispType;
    uint8_t validEdidB;
    uint8_t resv;
    // Room for two 128-byte EDID blocks.
    uint8_t edid[256];
};

// Empty guard for ports above 2.
StoreGuard<tDispPortSt> sys_state_get_cnt_hdmi_hpd_st(uint8_t dispPort);
// Replaces the whole record of the port; an index of 3 or more is ignored.
void sys_state_set_cnt_hdmi_hpd_st(uint8_t dispPort, tDispPortSt portSt);
void sys_state_reset_cnt_hdmi_hpd_st();
