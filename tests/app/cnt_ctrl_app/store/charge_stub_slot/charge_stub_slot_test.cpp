// The slot lookup of a microphone in the charging stand.
#include <gtest/gtest.h>

#include "app/cnt_ctrl_app/store/charge_stub_slot.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"

namespace {

struct Slot {
    eMicCurSate st;
    uint32_t id;
};

// A slot that holds the wanted id wins over a free slot before it. For id 9 in the first case,
// slot 1 is offline with id 0 and so free, yet the answer is 3.
TEST(ChargeStubSlot, MatchFirstElseFirstFreeEmptySlot)
{
    struct Case {
        const char* name;
        Slot slots[4];
        uint32_t micId;
        int rc;
        uint8_t idx;
    } cases[] = {
        {"match in slot 3 beats a free slot 1",
         {{eMIC_CUR_STATE_USING, 5}, {eMIC_CUR_STATE_OFFLINE, 0}, {eMIC_CUR_STATE_USING, 6}, {eMIC_CUR_STATE_USING, 9}},
         9,
         0,
         3},
        {"first offline empty slot",
         {{eMIC_CUR_STATE_USING, 5},
          {eMIC_CUR_STATE_CHARGING, 0},
          {eMIC_CUR_STATE_OFFLINE, 0},
          {eMIC_CUR_STATE_OFFLINE, 0}},
         9,
         0,
         2},
        {"offline but still naming a microphone is not free",
         {{eMIC_CUR_STATE_OFFLINE, 5}, {eMIC_CUR_STATE_USING, 6}, {eMIC_CUR_STATE_USING, 7}, {eMIC_CUR_STATE_USING, 8}},
         9,
         -1,
         0xEE},
    };
    for (const auto& c : cases) {
        ChargeStubInfo info{};
        for (int i = 0; i < 4; ++i) {
            info.micSt[i].micOnlineSt = c.slots[i].st;
            info.micSt[i].micId = c.slots[i].id;
        }
        sys_state_set_charge_stub_st(info);
        // 0xEE is no slot number (they run from 0 to 3), so finding it unchanged in the last case
        // shows that a failed lookup leaves the caller's index alone.
        uint8_t idx = 0xEE;
        EXPECT_EQ(GetMicStateIdx(c.micId, &idx), c.rc) << c.name;
        EXPECT_EQ(idx, c.idx) << c.name;
    }
    // The slots of the last case are still stored; a null index must give -1 without being written
    // through.
    EXPECT_EQ(GetMicStateIdx(9, nullptr), -1);
}

}  // namespace
