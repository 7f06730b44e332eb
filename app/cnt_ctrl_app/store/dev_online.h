// The server's online state and address as the LAN services know them.
#pragma once

#include <cstdint>

#include "platform/vos/vos.h"

// True while the server is online.
eOsBool IsDevOnLine();
// Sets the server's online state as the MQTT session learned it. In search
// mode a false flag (or a true one while a sniffer reconnection is flagged)
// forgets the server address.
void SetDevOnLineFlag(eOsBool flag);

// Server address mode: 1 fixed (from the network settings), 0 search.
uint32_t GetSrvSearchMode();
void SetSrvSearchMode(uint32_t mode);
// The current server, IPv4 in network byte order; 0 = none known.
uint32_t GetLanServerIp();
void SetLanServerIp(uint32_t ipNet);
// Takes candidate (network order) as the server only while none is known.
// True when it was taken.
bool AdoptLanServerIp(uint32_t candidate);
