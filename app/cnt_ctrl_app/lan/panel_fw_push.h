// Panel and decoder firmware push and the panel logo push, over the panel
// link as channel data (decoder board device 250, panel device 0). Its running
// flag and the logo's requested sync value are kept in the store
// (store/state_links.h).
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/vos/vos.h"

constexpr const char* PANEL_LOGO_PIC_PATH = "/opt/smp86xx/config/logo.jpg";

// Awaited answers (phases).
enum : uint8_t {
    WAIT_APP_VERSION_RESPONSE = 2,
    WAIT_ENTER_IAP_RESPONSE = 3,
    WAIT_APP_DOWNLOAD_START_RESPONSE = 4,
    WAIT_APP_INFO_RESPONSE = 5,
    WAIT_APP_DOWNLOAD_END_RESPONSE = 6,
    WAIT_NEXT_UPGRADE_TIMEOUT = 8,
    WAIT_LOGO_PIC_SYNC_VALUE_RESPONSE = 178,
    WAIT_LOGO_PICTURE_DOWNLOAD_START_RESPONSE = 180,
    WAIT_LOGO_PICTURE_INFO_RESPONSE = 181,
    WAIT_LOGO_PIC_DOWNLOAD_END_RESPONSE = 182,
};

// Module start: the state, the shipped container, the queue and the task.
// 0, or -1.
int PanelFwPushModuleInit();
// Posts a message to the task's queue; -1 when there is no queue or the post
// fails (the caller frees it).
int32_t SendMsgToPanelUpgradeTask(tSvcMsg* msgP);
// The panel's logo differs from the requested one.
eOsBool isPanelLogoNeedUpgrade();
void setPanelLogoFileTotalSize(uint32_t totalSize);
// The one-second timer: posts ePANEL_UPGRADE_MSG_TIMEOUT.
int32_t upgrade_timer_proc(void* arg);

// The state machine without its task (the task runs these; tests step them):
// clears the state and loads the shipped container, and handles one message.
void PanelFwPushStateInit();
void PanelFwPushHandleMsg(const tSvcMsg* msg);
// The awaited answer (0 none) and the seconds left for it.
uint8_t PanelFwPushPhase();
uint16_t PanelFwPushTimeout();
