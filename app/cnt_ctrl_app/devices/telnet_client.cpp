#include "app/cnt_ctrl_app/devices/telnet_client.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"

// Not built yet: the recorder telnet client does nothing.
int TelnetModuleInit()
{
    return 0;
}

void SendReachRecLedToPanel() {}
