// The external recorder's stored commands on serial, and the writer of a
// stored command that the audio equipment shares.
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"

namespace {

constexpr int kRecCmdCount = 6;

}  // namespace

int CntCtrlSendRecCmdByCom(int cmd)
{
    cnt_rec_dev_cfg c;
    {
        // Copied in its own block so that g is released before the port is used; slots below
        // points into this local copy.
        auto g = sys_cfg_get_third_rec_cfg();
        c = *g;
    }
    // Tested before the range, so a disabled recorder gives -1 for any cmd, while an unknown cmd
    // on an enabled one gives 0 and sends nothing.
    if (c.recEnFlag == 0) return -1;
    if (cmd < 0 || cmd >= kRecCmdCount) return 0;
    const uint8_t* const slots[kRecCmdCount] = {c.cmd_open, c.cmd_close, c.cmd_start,
                                                c.cmd_stop, c.cmd_pause, c.cmd_resume};
    return third_dev_send_slot(eEXT_COM_CTRL_TYPE_THIRD_REC, eUSB_SERIAL_CTRL_TYPE_THIRD_REC, c.baud_rate, c.check_bit,
                               slots[cmd]);
}

int third_dev_send_slot(int extType, int usbType, uint8_t baudRate, uint8_t parity, const uint8_t* slot)
{
    uint32_t len = slot[0];
    // Byte 0 is the length, which leaves 31 bytes for the command: a stored length of 40 is cut to
    // 31, so reading never passes the slot.
    if (len > REC_CMD_SLOT_32 - 1) len = REC_CMD_SLOT_32 - 1;
    // The external port wins when both ports are set to this equipment; the USB port is then left
    // alone.
    if (sys_cfg_get_ext_com_ctrl_intf_type() == extType) {
        CntPacketExtSerialInfToV31Stm32(baudRate, parity, 0, 0, len, slot + 1);
        return 0;
    }
    if (sys_cfg_get_usb_com_ctrl_intf_type() == usbType) {
        // This must precede the write: it opens the port if it is closed and sets the line for
        // this equipment.
        if (AdjustComPortPara(baudRate, parity, 1, 8) != 0) return -1;
        CntCtrlSendInfoToUsbComPort(slot + 1, len);
    }
    return 0;
}
