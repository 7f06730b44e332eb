#include "app/cnt_ctrl_app/lan/srv_reports.h"

void SendPowerOffCmd() {}

void SendInfoTolinkagePc(int cmd)
{
    (void)cmd;
}

void LinkagePcHbTimerProc() {}

eOsBool IsLinkPcOnLine()
{
    return eOS_FALSE;
}

void SendStatusUpdate() {}

void SendKeeAlive() {}
