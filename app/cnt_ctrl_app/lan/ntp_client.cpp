#include "app/cnt_ctrl_app/lan/ntp_client.h"

// Not built yet: the time task does not run.
void* ProcNtpClientTask(void*)
{
    return nullptr;
}
