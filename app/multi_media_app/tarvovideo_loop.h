// Network video plug-in: main loop and multicast input.
#pragma once

#include "app/multi_media_app/tarvovideo.h"

// Joins the multicast group of the address at multicast_index.
RMstatus open_multicast(struct RMLibPlayHandle* pHandle);
RMstatus basic_action_switch_multicast(struct RMLibPlayHandle* pHandle);
