// One-second work for the auxiliary devices found on the network: a device
// that has not announced itself for 15 s is forgotten.
#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {
// Silent ticks (before the increment) from which a device is dropped.
constexpr uint8_t AUX_DEV_TIMEOUT_FIRST = 14;
constexpr uint8_t AUX_DEV_TIMEOUT_LAST = 254;
}  // namespace

void tick_aux_dev_step()
{
    for (uint8_t idx = 0; idx < CNT_AUX_DEV_MAX; ++idx) {
        aux_dev_info_Typedef gone;
        {
            auto info = cnt_get_aux_dev_info_by_idx(idx);
            if (!info) continue;
            // The record is the first member of its table slot, which also
            // holds the silence count.
            tAuxDevsData* slot = reinterpret_cast<tAuxDevsData*>(info.get());
            uint8_t before = slot->timeouts++;
            if (before < AUX_DEV_TIMEOUT_FIRST || before > AUX_DEV_TIMEOUT_LAST) continue;
            slot->timeouts = 0;
            gone = *info;
        }
        // The table lock is released before clearing and publishing.
        clear_aux_dev_info(&gone);
        TICK_CALL(PubDeviceBaseInfoToServer);
        TICK_CALL(PubDeviceAuxDevsToServer);
    }
}
