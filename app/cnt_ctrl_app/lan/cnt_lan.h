// LAN services: the UDP LAN protocol, settings datagrams, discovery, time and upgrade.
#pragma once

int CtrlNetIfModuleInit();
int CtrlAppFwModuleInit();
int LsspdModuleInit();
