#include "app/cnt_ctrl_app/core/telnet_ctrl.h"

#include "app/cnt_ctrl_app/store/store_state.h"
#include "platform/sys/sys.h"

void ProcCntTelnetReq(uint8_t cmd)
{
    const bool start = cmd != 0;
    sys_state_set_sys_telnet_ctrl(start ? eOS_TRUE : eOS_FALSE);
    sys_action_telnetd(start);
}
