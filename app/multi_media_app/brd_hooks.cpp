/*
 * Forwards four calls of the broadcast code to functions registered at start-up: each wrapper
 * copies its pointer from one shared table, tests that copy and calls it, so a hook left null is
 * silently skipped.
 */
#include "app/multi_media_app/brd_hooks.h"

namespace {
BrdHooks g_hooks = {};
}  // namespace

void brd_set_hooks(const BrdHooks& hooks)
{
    g_hooks = hooks;
}

namespace up {
namespace brd {

void CntCtrlSendBrdSessionCmd(uint16_t sessId, uint8_t nameLen, const char* nameP)
{
    if (auto f = g_hooks.CntCtrlSendBrdSessionCmd) f(sessId, nameLen, nameP);
}

void CntCtrlSendBrdContentCmd(uint8_t nameLen, const char* nameP)
{
    if (auto f = g_hooks.CntCtrlSendBrdContentCmd) f(nameLen, nameP);
}

void PubDeviceStateUpdateToServer(uint32_t stMask)
{
    if (auto f = g_hooks.PubDeviceStateUpdateToServer) f(stMask);
}

void ResetAudSwitchTimeCnt()
{
    if (auto f = g_hooks.ResetAudSwitchTimeCnt) f();
}

}  // namespace brd
}  // namespace up
