#include "app/cnt_ctrl_app/store/dev_online.h"

// The LAN services fill this in; until then the server counts as offline.
eOsBool IsDevOnLine()
{
    return eOS_FALSE;
}

// Not built yet: the flag is not kept.
void SetDevOnLineFlag(eOsBool) {}
