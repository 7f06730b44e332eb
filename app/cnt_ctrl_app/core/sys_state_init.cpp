#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"

// The store is not built yet: nothing is loaded.
int central_ctrl_init_sys_state()
{
    return 0;
}
