// Dispatch of microphone, charging-stand, intercom, recorder and external-device messages.
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/transparent_trans.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"

namespace {

// The server's bytes for the RS485 line, while transparent transmission is on.
void procTransparentTransmission(const tTransparentTransmissionCmd& cmd)
{
    if (get_transparent_transmission_enable() == 0 ||
        sys_cfg_get_usb_com_ctrl_intf_type() != eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA)
        return;
    if (cmd.len > TRANSPARENT_CMD_MAX) {
        PrintErrorLine("transparent transmission command of %u bytes, at most %u\n", static_cast<unsigned>(cmd.len),
                       TRANSPARENT_CMD_MAX);
        return;
    }
    SetTransparentTransmissionCmd(&cmd);
    TransparentTransmissionCmdToSerial(&cmd);
}

}  // namespace

// Types of other groups are not built yet: they act on nothing.
bool mgmr_on_aux_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD:
        procTransparentTransmission(SvcMsgRecord<tTransparentTransmissionCmd>(msg));
        return false;
    case eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE: {
        const tTransparentTransmissionCmd rsp = SvcMsgRecord<tTransparentTransmissionCmd>(msg);
        PubTransparentTransmissionResponseToServer(&rsp);
        return false;
    }
    default:
        return false;
    }
}
