// The actions of the RF procedures on the local-action table, collected per
// procedure and sent to the panel once.
#pragma once

#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/state_rf.h"

constexpr uint8_t RF_CMD_OFF = 200;
constexpr uint8_t RF_CMD_ON = 201;
constexpr uint8_t RF_CMD_STOP = 202;
constexpr uint8_t RF_FIRST_DEV_ID = 2;

// The device's control byte allows local action, or the server is offline.
bool RfDevMayAct(uint8_t id);
// The id is a device of the smart class's LCD screens.
bool RfIdIsLcd(uint8_t id);
bool RfDevIsCurtain(uint8_t id);
// One byte of an RF table of the store.
typedef StoreGuard<tRfDevByteArray> (*tRfTableGetter)();
uint8_t RfTableByte(tRfTableGetter table, uint8_t id);
void RfSetTableByte(tRfTableGetter table, uint8_t id, uint8_t v);
inline uint8_t RfLastValid(uint8_t id)
{
    return RfTableByte(sys_state_get_rf_dev_last_valid_ctrl, id);
}
inline void RfSetLastValid(uint8_t id, uint8_t v)
{
    RfSetTableByte(sys_state_get_rf_dev_last_valid_ctrl, id, v);
}
// Bit of an id in a 32-bit RF map.
inline bool RfBit(uint32_t map, uint8_t id)
{
    return ((map >> id) & 1u) != 0;
}

// A copy of the local-action table that one procedure rewrites. Each
// rewritten entry goes to the store and into the "ID%d:0x%02x " text; send()
// logs the text and sends the table once when an entry was rewritten.
class RfActTable {
   public:
    RfActTable();
    uint8_t get(uint8_t id) const { return act_[id]; }
    void set(uint8_t id, uint8_t v);
    // entry = its mode bits | 8.
    void off(uint8_t id);
    // entry = its mode bits | the last valid mode (curtains: | 9); without a
    // valid mode, entry and last valid 201.
    void restore(uint8_t id);
    // restore when on, else off.
    void apply(uint8_t id, bool on);
    bool rewritten() const { return !text_.empty(); }
    void send(const char* procName);

   private:
    tRfDevByteArray act_;
    std::string text_;
};
