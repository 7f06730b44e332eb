// The client side of the local link to the main program (127.0.0.1:18000):
// the connection task, framing, keep-alive and status poll, and the senders.
// Every sender returns "" on success, else the error text.
#pragma once

#include <string>

namespace controller {

// Sends body as one type-1 frame under the link lock.
std::string tcpSrvJsonSentOut(const std::string& body);
// Sends one keep-alive frame (7E 00 02 00 00 7E).
std::string tcpSrvKeepAliveSentOut();
// Sends {"primative":"GetStatus"}; only an encoding error is returned.
std::string sendGetSysStatus();

}  // namespace controller
