/*
 * Passes control messages to an installed send function, or to the local link while none is set.
 */
#include "http_open_api/openAPI_module/service/controller/control_link.h"

#include <atomic>

#include "http_open_api/openAPI_module/service/controller/link_client.h"

namespace controller {

namespace {

std::atomic<LinkSend> gSend{nullptr};

}  // namespace

void SetControlLinkSend(LinkSend send)
{
    gSend.store(send);
}

std::string ControlLinkSend(const std::string& body)
{
    // Loaded once, so the null test and the call use the same pointer.
    LinkSend send = gSend.load();
    return send ? send(body) : tcpSrvJsonSentOut(body);
}

}  // namespace controller
