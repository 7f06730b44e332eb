/*
 * Stores the login flag and power state of two screens behind one mutex. Screen ids count from 1
 * and are checked before they are turned into array indexes. Results are returned by value, so a
 * caller never holds a reference into the shared record.
 */
#include "app/cnt_ctrl_app/store/huawei_screen_state.h"

#include <mutex>

namespace {
std::mutex g_lock;
tHuaWeiScreenState g_state = {};

bool valid(int id)
{
    return id == 1 || id == 2;
}
}  // namespace

// Takes both screens under one lock, so the fields belong to the same moment; separate getter
// calls may straddle an update.
tHuaWeiScreenState sys_get_huawei_screen_state()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_state;
}

void sys_reset_huawei_screen_state()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_state = tHuaWeiScreenState{};
}

void sys_state_set_huawei_screen_power_state(int id, eHuaWeiScreenStateType state)
{
    if (!valid(id)) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_state.state[id - 1] = state;
}

eHuaWeiScreenStateType sys_state_get_huawei_screen_power_state(int id)
{
    // A caller cannot tell a bad id from a closed screen by this result.
    if (!valid(id)) return eHUAWEI_SCREEN_STATE_TYPE_CLOSE;
    std::lock_guard<std::mutex> g(g_lock);
    return g_state.state[id - 1];
}

void sys_state_set_huawei_screen_login(int id, bool loggedIn)
{
    if (!valid(id)) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_state.loginFlag[id - 1] = loggedIn;
}

bool sys_state_get_huawei_screen_login(int id)
{
    if (!valid(id)) return false;
    std::lock_guard<std::mutex> g(g_lock);
    return g_state.loginFlag[id - 1];
}
