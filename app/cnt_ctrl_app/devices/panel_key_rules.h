// What the keys read of the room and decide from it, each in one place: the
// key handler and its timer callbacks ask here, then post the manager message.
#pragma once

#include <cstdint>

// The room is powered on.
bool key_room_on();
// The room's use is enabled (not held off by the schedule).
bool key_sys_enabled();
// Posts to the manager: 0, or -1.
int32_t key_post(uint16_t type);
int32_t key_post_byte(uint16_t type, uint8_t b);

// Toggle keys: the message for the room's current state.
uint16_t key_brdcst_msg();
uint16_t key_mute_msg();
uint16_t key_mic_msg();
// Power key: 1 asks for power-on, 0 for power-off.
uint32_t key_power_want();
// Projector power key: the open or close message, 0 when the key does nothing
// now (closing or cooling, or a qm74 box whose power follows the room).
uint16_t key_prj_msg();
// HDBaseT projector key: 0 while it closes.
uint16_t key_hdbt_prj_msg();
// Intercom key: call or hang up; 0 while listening or without intercom.
uint16_t key_ip_talk_msg();

// Volume keys: no change while a forced broadcast holds the volume, or while
// only the amplifier runs on a local source.
bool key_volume_locked();
// A source to change the volume of (no source counts when noneAllowed).
bool key_volume_source_ready(bool noneAllowed);
// One step of the volume key: the broadcast step, the microphone (panels
// without LCD while the microphone is on) or the main volume.
int32_t key_volume_step(bool up);
// One step of the microphone volume key.
int32_t key_mic_volume_step(bool up);
