/*
 * Turns on, off and restore requests for RF devices into entries of the local-action table. A
 * procedure builds an RfActTable, which copies the stored table; set() then changes the copy, the
 * store and the log text together. send() passes the whole copy to the panel and clears the text,
 * so a second call without new entries sends nothing.
 */
#include "app/cnt_ctrl_app/core/rf_actions.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/sys_services/sys_services.h"

bool RfDevMayAct(uint8_t id)
{
    return RfDevCmdSuportLocalAct(sys_state_get_special_rf_dev_ctrl(id)) == eOS_TRUE || IsDevOnLine() != eOS_TRUE;
}

bool RfIdIsLcd(uint8_t id)
{
    return isRfIdUsedToCtrlLcd(id) != 0;
}

bool RfDevIsCurtain(uint8_t id)
{
    return sys_state_get_rf_dev_type(id) == RF_DEV_TYPE_CURTAIN;
}

uint8_t RfTableByte(tRfTableGetter table, uint8_t id)
{
    if (id >= CNT_RF_DEV_MAX) return 0;
    auto g = table();
    return (*g)[id];
}

void RfSetTableByte(tRfTableGetter table, uint8_t id, uint8_t v)
{
    if (id >= CNT_RF_DEV_MAX) return;
    auto g = table();
    (*g)[id] = v;
}

RfActTable::RfActTable()
{
    auto g = sys_state_get_rf_dev_cur_local_act();
    memcpy(act_, *g, sizeof act_);
}

void RfActTable::set(uint8_t id, uint8_t v)
{
    if (id >= CNT_RF_DEV_MAX) return;
    act_[id] = v;
    sys_state_set_rf_dev_cur_local_act(id, v);
    char b[24];
    snprintf(b, sizeof b, "ID%d:0x%02x ", id, v);
    text_ += b;
}

// Needs an id below CNT_RF_DEV_MAX, since the entry is read before set() checks the range.
// Example: 0xC3 becomes 0xC8, which equals RF_CMD_OFF.
void RfActTable::off(uint8_t id)
{
    set(id, static_cast<uint8_t>((act_[id] & 0xC0) | 8));
}

void RfActTable::restore(uint8_t id)
{
    const bool curtain = RfDevIsCurtain(id);
    const uint8_t last = RfLastValid(id);
    if (IsValidRfAirModeCmd(last) != eOS_TRUE) {
        RfSetLastValid(id, RF_CMD_ON);
        set(id, RF_CMD_ON);
    } else {
        set(id, static_cast<uint8_t>((act_[id] & 0xC0) | (curtain ? 9 : (last & 0x0F))));
    }
}

void RfActTable::apply(uint8_t id, bool on)
{
    if (on) {
        restore(id);
    } else {
        off(id);
    }
}

void RfActTable::send(const char* procName)
{
    if (!rewritten()) return;
    WriteFlaggedEventLine("[Rf Ctrl Events] in %s: Special send cmd to panel: %s", procName, text_.c_str());
    CntCtrlSendSpecialRfDevCtrl(act_);
    text_.clear();
}
