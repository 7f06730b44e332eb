// The secondary display's input, as the audio routing asks for it.
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/state_record.h"

int CntGetSecDispCurInput()
{
    return sys_state_get_cur_cnt_mon();
}
