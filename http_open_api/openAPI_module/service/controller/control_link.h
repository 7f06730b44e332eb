// Where the control operations hand their messages: the local link's send
// operation, or a replacement (tests drive their own link peer through it).
#pragma once

#include <string>

namespace controller {

// "" when the text was handed over, else the error text.
using LinkSend = std::string (*)(const std::string& body);

// nullptr restores the local link's tcpSrvJsonSentOut.
void SetControlLinkSend(LinkSend send);
std::string ControlLinkSend(const std::string& body);

}  // namespace controller
