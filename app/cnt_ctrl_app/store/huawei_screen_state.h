// Conference screens: login and power state per screen, written by the screen
// task, read by anyone (copy-out).
#pragma once

#include <cstdint>

typedef enum : uint8_t {
    eHUAWEI_SCREEN_STATE_TYPE_CLOSE = 0,
    eHUAWEI_SCREEN_STATE_TYPE_OPEN = 1,
    eHUAWEI_SCREEN_STATE_TYPE_OFFLINE = 2,
} eHuaWeiScreenStateType;

struct tHuaWeiScreenState {
    bool loginFlag[2];
    eHuaWeiScreenStateType state[2];
};

// A copy of the state record.
tHuaWeiScreenState sys_get_huawei_screen_state();
// Zeroes the record (not logged in, CLOSE).
void sys_reset_huawei_screen_state();
// state[id-1] for screen id 1 or 2; other ids are ignored (set) or CLOSE (get).
void sys_state_set_huawei_screen_power_state(int id, eHuaWeiScreenStateType state);
eHuaWeiScreenStateType sys_state_get_huawei_screen_power_state(int id);
// loginFlag[id-1] for screen id 1 or 2; other ids are ignored (set) or false (get).
void sys_state_set_huawei_screen_login(int id, bool loggedIn);
bool sys_state_get_huawei_screen_login(int id);
