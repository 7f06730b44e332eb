// Calls of the player that end or leave the player's own module.
#pragma once

struct PlayerHooks {
    // The framework's playback loop failed: the process must end at once.
    void (*killProcess)();
};

// Registered by the start-up; members left empty keep their default (the
// kill sends SIGKILL to the process).
void player_set_hooks(const PlayerHooks& hooks);

namespace up {
void PlayerKillProcess();
}  // namespace up
