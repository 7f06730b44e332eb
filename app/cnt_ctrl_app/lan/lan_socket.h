// Sockets and interface facts of the LAN services.
#pragma once

#include <cstdint>

// A UDP socket bound to any address and port, without address reuse (a
// port another socket holds is refused); -1 on failure, errno telling why.
int CreateUdpSock(uint16_t port);
// The same, bound to addrHost (host order) only.
int CreateUdpSockOn(uint32_t addrHost, uint16_t port);
// The socket of a fixed port the room cannot work without: as CreateUdpSockOn,
// but a port another program holds ends the process (ExitFixedPortTaken).
int CreateFixedUdpSockOn(uint32_t addrHost, uint16_t port);
// The receiving socket of a multicast port (mcastip in host order; timeout in
// microseconds, 0 = none): promiscuous mode on the interface (a system
// action), the group joined, bound to the port. -1 on failure.
int CreateMulticastSock(uint32_t mcastip, uint16_t port, uint32_t timeout);
// Leaves the group and closes the socket.
void DestoryMulticastSock(int sockfd, uint32_t mcastip);
// Address and mask of the box's interface, host order. 0, or -1.
int get_host_info(uint32_t* local_ip, uint32_t* local_mask);
// The IPv4 default gateway from the main routing table, host order (0.0.0.0
// when there is none). 0, or -1 on a socket or netlink error.
int get_gateway(uint32_t* gateway);
// Waits up to timeoutMs for sock to become readable: 1 readable, 0 time-out,
// -1 error.
int LanWaitReadable(int sock, int timeoutMs);
