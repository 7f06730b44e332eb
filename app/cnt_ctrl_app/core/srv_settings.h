// Settings and requests handed down by the server.
#pragma once

#include <cstdint>

// Sets the trouble mask from the server. Not built yet: does nothing.
void proc_srv_cnt_trb_shot_set(uint32_t mask);
// A panel picture upgrade request. Not built yet: does nothing.
void procLogoPicUpgrade(const uint8_t* data, uint32_t length);
// A web auto-login request. Not built yet: does nothing.
void CntProcWebLoginReq();
