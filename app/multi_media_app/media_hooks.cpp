/*
 * Forwards calls out of the player through function pointers that media_set_hooks copies in as a
 * whole. The up::brd wrappers read the plain g_hooks table without a lock, while PlayerKillProcess
 * loads a separate atomic pointer that media_set_hooks keeps non-null by falling back to
 * kill_self.
 */
#include "app/multi_media_app/media_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

MediaHooks g_hooks = {};

void kill_self()
{
    kill(getpid(), SIGKILL);
}

std::atomic<void (*)()> g_kill{kill_self};

}  // namespace

void media_set_hooks(const MediaHooks& hooks)
{
    g_hooks = hooks;
    g_kill = hooks.killProcess != nullptr ? hooks.killProcess : kill_self;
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

void ResetAudSwitchTimeCnt()
{
    if (auto f = g_hooks.ResetAudSwitchTimeCnt) f();
}

}  // namespace brd

void PlayerKillProcess()
{
    g_kill.load()();
}
}  // namespace up
