#include "http_open_api/openAPI_module/service/controller/link_client.h"

namespace controller {

// Not built yet: the local link client; there is no connection to send on.
std::string tcpSrvJsonSentOut(const std::string&)
{
    return "the tcp connection is not existed";
}

// Not built yet: the local link client; there is no connection to send on.
std::string tcpSrvKeepAliveSentOut()
{
    return "the tcp connection is not existed";
}

// Not built yet: the local link client; nothing is sent.
std::string sendGetSysStatus()
{
    return "";
}

}  // namespace controller
