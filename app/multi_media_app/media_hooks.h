// Calls that leave the player's module: the broadcast receiver's and the
// pre-processing callbacks' panel lines and the manager's audio-switch
// countdown, and the end of the process when playback fails. The start-up
// registers them; a member left null does nothing, except the kill, which
// then sends SIGKILL to the process. The state report goes through
// store/store_hooks.h.
#pragma once

#include <cstdint>

struct MediaHooks {
    void (*CntCtrlSendBrdSessionCmd)(uint16_t sessId, uint8_t nameLen, const char* nameP);
    void (*CntCtrlSendBrdContentCmd)(uint8_t nameLen, const char* nameP);
    void (*ResetAudSwitchTimeCnt)();
    // The framework's playback loop failed: the process must end at once.
    void (*killProcess)();
};

// Replaces every hook. Set before the receiver task starts (tests: while no
// player runs).
void media_set_hooks(const MediaHooks& hooks);

// Wrappers that carry the names of the functions they reach.
namespace up {
namespace brd {
void CntCtrlSendBrdSessionCmd(uint16_t sessId, uint8_t nameLen, const char* nameP);
void CntCtrlSendBrdContentCmd(uint8_t nameLen, const char* nameP);
void ResetAudSwitchTimeCnt();
}  // namespace brd
void PlayerKillProcess();
}  // namespace up
