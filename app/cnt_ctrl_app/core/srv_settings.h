// Settings and requests handed down by the server.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"

// Sets the trouble mask from the server. Not built yet: does nothing.
void proc_srv_cnt_trb_shot_set(uint32_t mask);
// A panel picture upgrade request. Not built yet: does nothing.
void procLogoPicUpgrade(const tSvcLogoUpgradeMsg& req);
// A web auto-login request. Not built yet: does nothing.
void CntProcWebLoginReq();
// The Huawei-screen record (84 bytes): printed without its password, saved
// and published. A shorter record is refused with an error line.
void proc_huawei_screen_cfg(uint32_t len, const uint8_t* dataP);
// The common-configuration JSON text of the server. Not built yet: does nothing.
void proc_srv_set_common_cfg(const uint8_t* dataP, uint32_t len);
// The external-audio record (390 bytes). Not built yet: does nothing.
void proc_third_aud_dev_cfg(uint32_t len, const uint8_t* dataP);
