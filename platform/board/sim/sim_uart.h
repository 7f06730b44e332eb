// Serial ports of the simulated board. Each port is a pseudo-terminal pair
// that the board keeps for its whole run: the slave is linked at the port's
// board path (e.g. $BOARD_ROOT/dev/ttyS1), so the port exists from start like
// a UART. A peer simulator attaches by connecting to the port's socket
// ($BOARD_ROOT/run/uart/<name>.sock); it receives the master side with the
// reply line "OK <path>" and holds it until it closes the connection. With no
// peer attached the port is an unplugged cable: what is written is dropped,
// reads time out. One peer at a time; another one gets "ERR busy".
#pragma once

#include <string>
#include <vector>

// The ports the board provides from start (board paths).
const std::vector<std::string>& sim_uart_default_ports();

// The socket of a port: "/dev/ttyS1" -> $BOARD_ROOT/run/uart/ttyS1.sock.
std::string sim_uart_socket_path(const std::string& devAbsPath);

// Makes the ports under the current board root (whatever is at a port's path
// is replaced) and serves their sockets; ports of an earlier call are closed.
// 0, or -1 when a port could not be made (the others still run).
int sim_uart_start(const std::vector<std::string>& devAbsPaths);

// One word pair per port: "/dev/ttyS1 attached" or "/dev/ttyS1 free".
std::string sim_uart_status();
