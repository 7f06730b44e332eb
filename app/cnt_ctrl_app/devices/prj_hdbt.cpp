// The HDBaseT projector: its command interfaces, the receiver (DVT) commands
// and the HDBaseT splitter.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/devices/prj_serial_internal.h"
#include "app/cnt_ctrl_app/devices/serial_locks.h"
#include "app/cnt_ctrl_app/devices/usb_serial.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/frame_codec/frame_codec.h"

namespace {

constexpr int kClassMultiScreen = 1;
constexpr uint8_t kDvtBaudIdx = 5;  // 9600

}  // namespace

int CntCtrlSendCmdToHdbtPrj(int prjId, int cmd)
{
    if (prjId != ePRJ_TYPE_PRIMARY && !hdbt_prj_configured()) return -1;
    switch (sys_cfg_get_prj2_ctrl_intf_type()) {
    case ePRJ2_CTRL_INTF_TYPE_COM: {
        const projector_cmd c = prjId == ePRJ_TYPE_SECONDARY ? *sys_cfg_get_hdbt_prj_cmd() : *sys_cfg_get_prj_cmd();
        const uint8_t* slot = prj_cmd_slot(c, cmd);
        if (slot == nullptr) break;
        const uint32_t len = static_cast<uint32_t>(prj_slot_len(slot));
        if (sys_cfg_get_ext_com_ctrl_intf_type() == eEXT_COM_CTRL_TYPE_SEC_PRJ_TYPE) {
            CntPacketExtSerialInfToV31Stm32(c.baund_rate, c.check_bit, 0, 0, len, slot + 1);
        } else if (sys_cfg_get_usb_com_ctrl_intf_type() == eUSB_SERIAL_CTRL_TYPE_SEC_PRJ_TYPE) {
            if (AdjustComPortPara(c.baund_rate, c.check_bit, 1, 8) == 0) CntCtrlSendInfoToUsbComPort(slot + 1, len);
        }
        break;
    }
    case ePRJ2_CTRL_INTF_TYPE_DVT842:
        if (cmd == ePRJ_CMD_CLOSE) {
            CntCtrlSendHdbtPwrOnOffCmd(prjId, eCNT_TO_DVT_CMD_CLOSE);
        } else if (cmd == ePRJ_CMD_OPEN) {
            CntCtrlSendHdbtPwrOnOffCmd(prjId, eCNT_TO_DVT_CMD_OPEN);
        } else if (cmd >= ePRJ_CMD_CHNN1 && cmd <= ePRJ_CMD_CHNN4) {
            CntCtrlSendHdbtPwrOnOffCmd(prjId, eCNT_TO_DVT_CMD_SWITCH_CHANNEL);
        }
        break;
    default:
        break;
    }
    return 0;
}

int CntCtrlSendHdbtPwrOnOffCmd(int prjId, int cmd)
{
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX) return -1;
    projector_cmd set;
    tDvtPayloadArgs args = {};
    int input;
    if (prjId != ePRJ_TYPE_PRIMARY) {
        if (!hdbt_prj_configured()) return -1;
        set = *sys_cfg_get_hdbt_prj_cmd();
        args.pwrOffDelay = sys_cfg_get_hdbt_prj_pwr_off_delay();
        args.scrollDelay = sys_cfg_get_hdbt_prj_scr_scroll_delay();
        input =
            sys_cfg_get_chnl_async_switch_send_en_flag() != 0 ? sys_state_get_cur_cnt_mon() : sys_state_get_cur_proj();
    } else {
        set = *sys_cfg_get_prj_cmd();
        args.pwrOffDelay = sys_cfg_get_prj_pwr_off_delay();
        args.scrollDelay = sys_cfg_get_scr_scroll_delay();
        input = sys_state_get_cur_proj();
    }
    args.cmdSet = &set;
    if (cmd == eCNT_TO_DVT_CMD_OPEN || cmd == eCNT_TO_DVT_CMD_SWITCH_CHANNEL) {
        const int chn = up::cnt_get_prj_input_channel(prjId, input);
        if (chn >= ePRJ_CMD_CHNN1 && chn <= ePRJ_CMD_CHNN4) args.chnSlot = prj_cmd_slot(set, chn);
    }
    uint8_t payload[DVT_PAYLOAD_MAX];
    const int len = DvtBuildPayload(cmd, args, payload);
    if (len < 0) return -1;

    const bool multiScreen = sys_cfg_get_class_type() == kClassMultiScreen;
    const bool toHdbtSide = !multiScreen || prjId == ePRJ_TYPE_PRIMARY;
    if (IsCntSupportVlanCfg() == eOS_TRUE) {
        if (toHdbtSide) CntPacketHdbtCmdToV31Stm32(kDvtBaudIdx, 0, 2, 1, static_cast<uint32_t>(len), payload);
    } else {
        const bool hpd = GetCntHdmiHpdSt() == eOS_TRUE;
        uint8_t frame[FrameEncodedMax(DVT_PAYLOAD_MAX)];
        const int frameLen = FrameEncode(payload, static_cast<uint32_t>(len), frame, sizeof frame);
        pthread_mutex_lock(&MutexPrjSerial);
        const int fd = PrjSerialFd();
        prj_serial_apply_locked(fd, kDvtBaudIdx, 0);
        CntPrjUartOutSelect(eOS_FALSE);
        VosSleep(30);
        if (hpd && toHdbtSide && frameLen > 0) prj_serial_write_locked(fd, frame, static_cast<size_t>(frameLen));
        VosSleep(100);
        CntPrjUartOutSelect(eOS_TRUE);
        pthread_mutex_unlock(&MutexPrjSerial);
    }
    if (prjId == ePRJ_TYPE_SECONDARY && multiScreen) {
        CntPacketExtSerialInfToV31Stm32(kDvtBaudIdx, 0, 2, 1, static_cast<uint32_t>(len), payload);
    }
    return 0;
}

void SendCmdToHdbtSpliter(int devId, int port, int cmd)
{
    char text[64];
    const int n = snprintf(text, sizeof text, "#uart id%d port%d bypass=%d", devId, port, cmd != 0 ? 1 : 0);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof text) return;
    CntPacketExtSerialInfToV31Stm32(kDvtBaudIdx, 0, 2, 0, static_cast<uint32_t>(n),
                                    reinterpret_cast<const uint8_t*>(text));
}
