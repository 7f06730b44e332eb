/*
 * Keeps the player's process-ending call behind one replaceable atomic pointer, which falls back
 * to SIGKILL when none is given.
 */
#include "app/multi_media_app/player_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

void kill_self()
{
    kill(getpid(), SIGKILL);
}

std::atomic<void (*)()> g_kill{kill_self};

}  // namespace

void player_set_hooks(const PlayerHooks& hooks)
{
    g_kill = hooks.killProcess != nullptr ? hooks.killProcess : kill_self;
}

void up::PlayerKillProcess()
{
    g_kill.load()();
}
