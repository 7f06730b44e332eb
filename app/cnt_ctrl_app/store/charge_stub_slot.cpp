/*
 * Finds a microphone's slot in one pass over four entries, holding the stand's state guard
 * throughout so that the entries cannot change during the search.
 */
#include "app/cnt_ctrl_app/store/charge_stub_slot.h"

#include "app/cnt_ctrl_app/store/state_charge_stub.h"

int GetMicStateIdx(uint32_t micId, uint8_t* retIdxP)
{
    if (retIdxP == nullptr) return -1;
    auto stub = sys_state_get_charge_stub_st();
    int freeSlot = -1;
    for (uint8_t i = 0; i < 4; ++i) {
        const MicStInfo& m = stub->micSt[i];
        if (m.micId == micId) {
            *retIdxP = i;
            return 0;
        }
        // Only remembered, because a later slot may still hold micId: with slot 1 free and slot 3
        // matching, the answer is 3.
        if (freeSlot < 0 && m.micOnlineSt == eMIC_CUR_STATE_OFFLINE && m.micId == 0) freeSlot = i;
    }
    if (freeSlot < 0) return -1;
    *retIdxP = static_cast<uint8_t>(freeSlot);
    return 0;
}
