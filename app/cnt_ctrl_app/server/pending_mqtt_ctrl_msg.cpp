#include "app/cnt_ctrl_app/server/mqtt_ctrl_msg.h"

// Not built yet: the control messages of the server; no kind is accepted.
int ParseSrvDevCtrlMsg(const char*, tMqttDevCtrlCmd*)
{
    return -1;
}

// Not built yet: carries nothing out.
int procSrvToDevCtrlCmd(tMqttDevCtrlCmd)
{
    return 0;
}

// Not built yet: the common command topic; no kind is accepted.
int ParseSrvDevCommCmdJson(const char*)
{
    return -1;
}

// Not built yet: does nothing.
int procSrvToDevCommCommandCmd()
{
    return 0;
}
