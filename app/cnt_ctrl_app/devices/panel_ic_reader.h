// The PN532 card reader behind the panel, driven by libnfc's stock PN532 UART
// driver on a pseudo-terminal. A bridge thread carries what the driver writes
// to the panel as 0x28 commands, and writes into the terminal the PN532 bytes
// the panel returns (0x84), which reach it as datagrams on 127.0.0.1:6789.
#pragma once

#include <cstdint>
#include <string>

// Loopback port on which the PN532 bytes are handed to the bridge.
constexpr uint16_t PN532_LOOPBACK_PORT = 6789;

// Creates the loopback socket, the pseudo-terminal, the libnfc context and
// the bridge thread. Called once by the panel card-reader thread; a second
// call does nothing.
void init_pn532_drv();
// One card read: opens the reader, lists ISO/IEC 14443-A targets at 106 kbps
// and closes it. With a target, writes the first target's UID bytes 0..3 (byte
// 0 most significant) as a decimal number into buf (size bytes, terminated).
// The number of targets, or -1 when the reader cannot be opened or set up.
int getPanelIcId(uint8_t* buf, int size);
// PN532 bytes from the panel (command 0x84): handed to the bridge as one
// datagram, without blocking. Panel receive task.
void SendPn532RetDataToNfcLib(const uint8_t* data, uint32_t len);
// Drops every datagram queued on the socket.
void FlushNfcSocket(int sock);

// The bridge without libnfc and without its thread (tests, fuzzing): opens the
// socket and the terminal once and returns the terminal's path ("" when it
// cannot be opened); a step is one pass of the bridge's loop, waiting at most
// waitMs for bytes.
std::string Pn532BridgeOpen();
void Pn532BridgeStep(int waitMs);
