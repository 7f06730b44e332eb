// Settings and requests handed down by the server.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/svc_msg.h"

// Trouble types: bit n of the trouble state stands for type n.
enum eCntTrbShotType {
    eCNT_TRB_SHOT_TYPE_CNT = 0,
    eCNT_TRB_SHOT_TYPE_PC = 1,
    eCNT_TRB_SHOT_TYPE_AUD = 2,
    eCNT_TRB_SHOT_TYPE_PRJ = 3,
    eCNT_TRB_SHOT_TYPE_BIG_SCREEN = 4,
    eCNT_TRB_SHOT_TYPE_LECTURE_TABLE = 5,
};

// Logo types of a logo request; only the panel's is handled here.
enum eLogoType {
    eLOGO_TYPE_PXO1_FOREGROUND = 0,
    eLOGO_TYPE_PXO1_BACKGROUND = 1,
    eLOGO_TYPE_CNT_PANEL = 2,
};

// Clears the troubles whose bits are set in mask: their panel LEDs go off,
// the state is saved when it changed.
void proc_srv_cnt_trb_shot_set(uint32_t mask);
// A logo request: during a panel firmware push only the logo-sync request
// flag is set; a panel logo is handed to the download worker.
void procLogoPicUpgrade(const tSvcLogoUpgradeMsg& req);
// Publishes the web auto-login token (the secret web_login_key digested with
// the current time); without the key nothing is published.
void CntProcWebLoginReq();
// The Huawei-screen record (84 bytes): printed without its password, saved
// and published. A shorter record is refused with an error line.
void proc_huawei_screen_cfg(uint32_t len, const uint8_t* dataP);
// The common-configuration JSON text of the server (len bytes, no
// terminating zero needed): external recorder commands or air-mode names.
void proc_srv_set_common_cfg(const uint8_t* dataP, uint32_t len);
// The external-audio record: exactly 390 bytes, else refused.
void proc_third_aud_dev_cfg(uint32_t len, const uint8_t* dataP);
