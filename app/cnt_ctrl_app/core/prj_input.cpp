#include "app/cnt_ctrl_app/core/prj_input.h"

const uint8_t* cnt_get_prj_input_channel(int prj, int input)
{
    (void)prj;
    (void)input;
    return nullptr;
}
