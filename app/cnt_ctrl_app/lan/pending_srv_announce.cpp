#include "app/cnt_ctrl_app/lan/srv_announce.h"

// Not built yet: search mode.
uint32_t GetSrvSearchMode()
{
    return 0;
}
