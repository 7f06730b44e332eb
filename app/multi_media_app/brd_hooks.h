// Calls of the broadcast receiver and the pre-processing callbacks that leave
// the player: the panel's broadcast lines, the state report and the manager's
// audio-switch countdown. The start-up registers them; a member left null
// does nothing.
#pragma once

#include <cstdint>

struct BrdHooks {
    void (*CntCtrlSendBrdSessionCmd)(uint16_t sessId, uint8_t nameLen, const char* nameP);
    void (*CntCtrlSendBrdContentCmd)(uint8_t nameLen, const char* nameP);
    void (*PubDeviceStateUpdateToServer)(uint32_t stMask);
    void (*ResetAudSwitchTimeCnt)();
};

// Replaces every hook. Set before the receiver task starts (tests: while no
// player runs).
void brd_set_hooks(const BrdHooks& hooks);

// Wrappers that carry the names of the functions they reach.
namespace up {
namespace brd {
void CntCtrlSendBrdSessionCmd(uint16_t sessId, uint8_t nameLen, const char* nameP);
void CntCtrlSendBrdContentCmd(uint8_t nameLen, const char* nameP);
void PubDeviceStateUpdateToServer(uint32_t stMask);
void ResetAudSwitchTimeCnt();
}  // namespace brd
}  // namespace up
