// LAN services: the UDP LAN protocol, settings datagrams, discovery, time and upgrade.
#pragma once

#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/mac_reader.h"

int CtrlNetIfModuleInit();
int CtrlAppFwModuleInit();
int LsspdModuleInit();
