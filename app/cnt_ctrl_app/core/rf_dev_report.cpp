// The panels' RF device keys and the status reports of the panel's radio.
#include <cstdio>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/power_seq.h"
#include "app/cnt_ctrl_app/core/rf_actions.h"
#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/report_types.h"
#include "app/cnt_ctrl_app/store/rf_cmd.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t RF_STATUS_REPORT_LEN = 13;
constexpr uint8_t RF_MOTION_BITS = 0x30;
constexpr uint8_t RF_MODE_BITS = 0xC0;
constexpr uint8_t RF_BATCH_PWR_OFF = 0x48;
constexpr uint8_t RF_BATCH_PWR_ON = 0x49;
constexpr uint32_t RF_DEV_ST_REPORT_MASK = 0x400;

bool rf_dev_online(uint8_t id)
{
    return RfBit(sys_state_get_rf_dev_online_status(), id);
}

// The control byte that rules local action: the server's while it is online,
// else 0xC0.
uint8_t local_ctrl_byte(uint8_t id)
{
    return IsDevOnLine() == eOS_TRUE ? sys_state_get_special_rf_dev_ctrl(id) : RF_MODE_BITS;
}

uint8_t curtain_last(uint8_t id)
{
    return RfTableByte(sys_state_get_rf_curtain_last_cmd, id);
}

void set_curtain_last(uint8_t id, uint8_t v)
{
    RfSetTableByte(sys_state_get_rf_curtain_last_cmd, id, v);
}

// Zero means that the LED should be dark. An LCD panel looks at bit 7 alone, other panels at the
// three mode bits: 0x0B gives 0 on an LCD panel and 3 elsewhere.
uint8_t led_state(uint8_t status, bool lcd)
{
    return static_cast<uint8_t>(lcd ? (status & 0x80) : (status & 0x07));
}

// A status with bit 3 set: stores it and takes the device online. True when
// the local-action table is to be sent.
bool proc_rf_dev_state_rep(uint8_t id, uint8_t status, RfActTable& table)
{
    tMgmrProcs& p = cnt_mgmr().procs;
    const bool lcd = PanelIsLcdPanelType() == eOS_TRUE;
    // Must be read before the new status is stored below; the LED change and the report to the
    // server both compare against it.
    const uint8_t old = sys_state_get_special_rf_dev_status(id);
    const uint8_t oldLed = led_state(old, lcd);
    // Bit 6 is a flag of this report and is not stored. A repeated report that carries it
    // therefore differs from the stored status and is handled in full again.
    const uint8_t h = static_cast<uint8_t>(status & ~0x40);
    sys_state_set_rf_dev_status(id, h);
    const uint8_t ctrl = local_ctrl_byte(id);
    // The entry takes its top bits from the control byte and loses the motion bits. Example:
    // control 0xC0 and status 0x59 give h 0x19, then 0xD9, then 0xC9.
    const uint8_t local = static_cast<uint8_t>(((ctrl & RF_MODE_BITS) | h) & 0xCF);
    const bool topBoth = (ctrl & RF_MODE_BITS) == RF_MODE_BITS;
    // The table follows the device only if the report carries bit 6 and the control byte has both
    // top bits set; a curtain needs bit 6 alone.
    const bool follows = (status & 0x40) != 0 && (topBoth || RfDevIsCurtain(id));
    bool send = false;

    if (rf_dev_online(id)) {
        if (follows) {
            table.set(id, local);
            send = true;
        }
        // A valid last mode is kept; the reported mode fills in only where none is known, and mode
        // 0 is not taken.
        if (IsValidRfAirModeCmd(RfLastValid(id)) != eOS_TRUE && (status & 7) != 0) RfSetLastValid(id, status & 7);
    } else {
        uint8_t value = h;
        // An entry without bit 3 holds no action yet, so a device coming online fills it with its
        // own reported state.
        if ((table.get(id) & 8) == 0) {
            if (topBoth) table.set(id, local);
            value = local;
        }
        if (follows) table.set(id, local);
        if (IsValidRfAirModeCmd(RfLastValid(id)) != eOS_TRUE && (status & 7) != 0) RfSetLastValid(id, status & 7);
        // Bit 0 of a moving device becomes the last curtain command, with 1 for on and 0 for off
        // as in proc_air_buttom_action.
        if ((status & RF_MOTION_BITS) != 0) set_curtain_last(id, value & 1);
        sys_state_set_rf_dev_online_status(id, 1);
        CntCtrlSendOrigRfDevCtrl();
        send = true;
    }

    if (RfDevCmdSuportLocalAct(ctrl) == eOS_TRUE) {
        const uint8_t led = GetLocalAcLedTypeFromRfId(id);
        const uint8_t now = led_state(status, lcd);
        // The LED is written only when the state passes between zero and nonzero; a change from
        // mode 1 to mode 3 leaves it alone.
        if (led != PANEL_LED_INVALID && now != 0 && oldLed == 0) p.CntCtrlSetLed(led, 1);
        if (led != PANEL_LED_INVALID && now == 0 && oldLed != 0) p.CntCtrlSetLed(led, 0);
    }
    if (h != old) p.PubDeviceStateUpdateToServer(RF_DEV_ST_REPORT_MASK);
    return send;
}

void proc_rf_batch_action_req(uint32_t mask, uint8_t action)
{
    tMgmrProcs& p = cnt_mgmr().procs;
    WriteFlaggedEventLine("[Rf Ctrl Events] in %s: rf batch action, rfIdBitMask:0x%04x, action:0x%02x",
                          "proc_rf_dev_state_report", mask, action);
    for (uint8_t i = 0; i < CNT_RF_DEV_MAX; ++i) {
        if (!RfBit(mask, i)) continue;
        // Bit 0 stands for the room power, the other bits for RF devices. Example: mask 0x05 with
        // action 0x48 asks for room power off and for command 8 on device 2. Bit 1 has no effect,
        // because proc_86_box_air_ctrl_req refuses ids below 2.
        if (i != 0) {
            proc_86_box_air_ctrl_req(i, action);
            continue;
        }
        const bool on = sys_state_get_sys_power() == eOS_TRUE;
        // Acts only on a real change of the room power, so a repeated batch neither runs the power
        // sequence again nor publishes the state.
        if (action == RF_BATCH_PWR_OFF && on) {
            printf("rf required system power off!!!!!!!\n");
            WriteFlaggedEventLine("[Sys Pwroff Events] in %s: rf required system power off!!!!!!!",
                                  "proc_rf_batch_action_req");
            sys_ctrl_power_off();
            p.PubDeviceAllStateToServer();
        } else if (action == RF_BATCH_PWR_ON && !on && central_ctrl_get_sys_enable_stat() != 0) {
            printf("rf required system power on!!!!!!!\n");
            WriteFlaggedEventLine("[Sys Pwron Events] in %s: rf required system power on!!!!!!!",
                                  "proc_rf_batch_action_req");
            sys_ctrl_power_on();
            p.PubDeviceAllStateToServer();
        }
    }
}

// Extension items after the 13 bytes of a status report; true when a link
// panel's temperature or humidity changed.
bool rf_report_ext_items(uint8_t id, uint32_t msgLen, const uint8_t* msgP)
{
    bool envChanged = false;
    uint32_t pos = RF_STATUS_REPORT_LEN;
    while (pos < msgLen) {
        const uint8_t* it = msgP + pos;
        const uint32_t left = msgLen - pos;
        // Items carry a type but no length. Each branch checks that its whole item is present
        // before reading it, and an unknown or cut-off item ends the loop, as the start of the
        // next one cannot be found.
        if (it[0] == 1 && left >= 3) {
            WriteFlaggedEventLine("[Rf Ctrl Events] in %s: rcv 86 action, rfId:%d, action:0x%02x",
                                  "proc_rf_dev_state_report", it[1], it[2]);
            proc_86_box_air_ctrl_req(it[1], it[2]);
            pos += 3;
        } else if (it[0] == 2 && left >= 5) {
            // Both values are signed 16-bit numbers, low byte first: 0x10 0xFF reads as -240. The
            // mask of item type 3 comes high byte first.
            tRfDev86BoxRepInfo rep{eOS_TRUE, static_cast<int16_t>(it[1] | it[2] << 8),
                                   static_cast<int16_t>(it[3] | it[4] << 8)};
            tRfDev86BoxRepInfo old;
            {
                // The inner block ends the guard before the setter below writes the same
                // information.
                auto g = sys_state_get_86box_rep_info();
                old = (*g)[id];
            }
            // Without a valid earlier record, the first values count as a change even if they
            // equal the stored numbers.
            if (old.infoValidF != eOS_TRUE || old.temperature != rep.temperature || old.humidity != rep.humidity) {
                sys_state_set_86box_rep_info(id, rep);
                envChanged = true;
            }
            pos += 5;
        } else if (it[0] == 3 && left >= 6) {
            const uint32_t mask = static_cast<uint32_t>(it[1]) << 24 | static_cast<uint32_t>(it[2]) << 16 |
                                  static_cast<uint32_t>(it[3]) << 8 | it[4];
            proc_rf_batch_action_req(mask, it[5]);
            pos += 6;
        } else {
            break;
        }
    }
    return envChanged;
}

}  // namespace

void proc_86_box_air_ctrl_req(uint8_t devId, uint8_t cmd)
{
    if (devId < RF_FIRST_DEV_ID || devId >= CNT_RF_DEV_MAX) return;
    // Bits 6 and 3 must both be set, or the command is ignored. Only the low four bits reach the
    // entry: 0xC8 with command 0x4B becomes 0xCB.
    if ((cmd & 0x48) != 0x48) return;
    if (RfDevCmdSuportLocalAct(local_ctrl_byte(devId)) != eOS_TRUE || !rf_dev_online(devId)) return;
    RfActTable table;
    const uint8_t entry = table.get(devId);
    // The device already has this action, so nothing is sent.
    if ((entry & 0x0F) == (cmd & 0x0F)) return;
    table.set(devId, static_cast<uint8_t>((entry & RF_MODE_BITS) | (cmd & 0x0F)));
    table.send("proc_86_box_air_ctrl_req");
}

void proc_air_buttom_action(uint8_t devId)
{
    if (devId < RF_FIRST_DEV_ID || devId >= CNT_RF_DEV_MAX) return;
    if (IsDevOnLine() == eOS_TRUE && RfDevCmdSuportLocalAct(sys_state_get_special_rf_dev_ctrl(devId)) != eOS_TRUE) {
        return;
    }
    if (!rf_dev_online(devId) || sys_state_get_rf_dev_type(devId) == RF_DEV_TYPE_MAX) return;
    const uint8_t s = sys_state_get_special_rf_dev_status(devId);
    const bool curtain = RfDevIsCurtain(devId);
    const bool moving = (s & RF_MOTION_BITS) != 0;
    RfActTable table;
    // Low bits 8 mean off, so the key switches on; with other values it switches off. A device in
    // motion is stopped in either case.
    if ((s & 0x0F) == 8) {
        if (moving) {
            table.set(devId, RF_CMD_STOP);
        } else if (IsValidRfAirModeCmd(RfLastValid(devId)) != eOS_TRUE || curtain) {
            table.set(devId, RF_CMD_ON);
            if (curtain) {
                set_curtain_last(devId, 1);
            } else {
                RfSetLastValid(devId, RF_CMD_ON);
            }
        } else {
            table.restore(devId);
        }
    } else if (moving) {
        table.set(devId, RF_CMD_STOP);
    } else if (!curtain) {
        table.off(devId);
    } else if ((s & 0x0F) == 0x0A && curtain_last(devId) == 0) {
        table.set(devId, RF_CMD_ON);
        set_curtain_last(devId, 1);
    } else {
        table.set(devId, RF_CMD_OFF);
        set_curtain_last(devId, 0);
    }
    WriteFlaggedEventLine("[Rf Ctrl Events] in %s: Special send cmd to panel: rfId:%d, cmd:0x%02x",
                          "proc_air_buttom_action", devId, table.get(devId));
    CntCtrlSendPanelRfDevCtrl();
}

void proc_rf_dev_state_report(uint32_t msgLen, const uint8_t* msgP)
{
    if (msgP == nullptr || msgLen < RF_STATUS_REPORT_LEN) return;
    const uint8_t id = msgP[0];
    if (id < RF_FIRST_DEV_ID || id >= CNT_RF_DEV_MAX) return;
    const uint8_t status = msgP[1];
    RfActTable table;
    bool send = false;
    if (status == sys_state_get_special_rf_dev_status(id)) {
        const uint8_t entry = table.get(id);
        // An unchanged status matters only while the entry has no action and both top bits are
        // set: entry 0xC0 with status 0x0B becomes 0xCB.
        if ((entry & 8) == 0 && (entry & RF_MODE_BITS) == RF_MODE_BITS) {
            table.set(id, static_cast<uint8_t>(entry | (status & 0x0F)));
            send = true;
        }
    } else {
        WriteFlaggedEventLine("[Rf Status Update Events]: rfId:%d, state:0x%02x", id, status);
        if ((status & 8) == 0) {
            // Without bit 3 the status is neither stored nor does it take the device online; it
            // only adds its mode to the entry. Example: 0xC0 with status 0x03 becomes 0xCB.
            table.set(id, static_cast<uint8_t>(table.get(id) | (status & 7) | 8));
            send = true;
        } else {
            send = proc_rf_dev_state_rep(id, status, table);
        }
    }
    if (send) CntCtrlSendPanelRfDevCtrl();
    // Runs for unchanged statuses too. Procedures started by the items copy the table anew from
    // the store, where set() has already put the entry changed above.
    if (rf_report_ext_items(id, msgLen, msgP)) cnt_mgmr().procs.PubDeviceAllStateToServer();
}
