// Requests to the panel upgrade task.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vos/vos.h"

// Panel upgrade requests (message types of the upgrade task).
typedef enum {
    ePANEL_UPGRADE_MSG_TIMEOUT = 0,
    ePANEL_UPGRADE_MSG_P2P_XCONN_INFO = 1,
    ePANEL_UPGRADE_MSG_P2P_DATA_INFO = 2,
    ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION = 3,
    ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION = 4,
    ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE = 5,
} ePanel_Upgrade_Msg;

// The upgrade task's queue; VOS_INVALID_QID until that task has started.
extern std::atomic<tVosQid> PanelUpgradeQid;

// Posts a request (source eMSG_SRC_TYPE_SERIAL, a copy of `length` bytes of
// data) to the upgrade task. 0, or -1 when the message cannot be allocated
// or posted (also while the upgrade task has no queue), after printing the
// error.
int SendMsgToPanelUpgrade(uint16_t type, const void* data, uint32_t length);
