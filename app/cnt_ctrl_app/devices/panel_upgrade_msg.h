// Requests to the panel upgrade task.
#pragma once

#include <cstdint>

// Panel upgrade requests.
constexpr uint16_t ePANEL_UPGRADE_MSG_REQ_PANEL_LOGO_SYNC_VALUE = 5;

// Posts a request to the panel upgrade task. Not built yet: posts nothing, -1.
int SendMsgToPanelUpgrade(uint16_t type, const void* data, uint32_t length);
