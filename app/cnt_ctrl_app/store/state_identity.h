// Device id, watchdog, base information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

struct tDevFunctionInfo {
    uint32_t extDevCtrl;
    uint32_t audioRcv;
    uint32_t videoRcv;
    uint32_t audioPush;
    uint32_t videoPush;
    uint32_t liveClass;
    uint32_t rfDevCtrl;
    uint32_t doubleClass;
    uint32_t scene;
    uint32_t elecClockCtrl;
    uint32_t pictureBroadcast;
    uint32_t rf32Channel;
    uint32_t webRtcAudio;
    uint32_t webRtcVideo;
};

struct tMqttDevBaseInfo {
    char versionNum[32];
    char platform[32];
    char devName[32];
    tDevFunctionInfo function;
};

// Store start-up: device id, every settings record, runtime defaults. Always 0.
int central_ctrl_init_sys_state();
// Derives "28" + eight digits from the MAC address into bufP (>= 11 bytes).
// Retries the MAC read once a second until it succeeds. 0, or -1 for null.
int initDevId(uint8_t* bufP, uint8_t len);
// Ten characters and a terminating zero; fixed after start-up.
const char* central_ctrl_get_dev_id();
uint8_t sys_cfg_dig_brd_enable();
uint8_t dev_is_qm72_device();
uint8_t dev_is_qm73_device();
uint8_t sys_cfg_get_wdg_enable();
// Telnet daemon on or off from the advanced settings.
void initSystemTelnetAction();
// Built afresh on every call.
tMqttDevBaseInfo sys_state_get_base_info();
// Four bytes from /dev/urandom; 0 when it cannot be read.
uint32_t getRandNumFromSys();
