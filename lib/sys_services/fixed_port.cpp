// The end of a program that cannot have one of its fixed ports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

void ExitFixedPortTaken(bool tcp, const char* addr, uint16_t port)
{
    const std::string holder = port_holder_text(tcp, port);
    PrintErrorLine("%s port %s:%u is taken by %s; one room per network namespace\n", tcp ? "TCP" : "UDP", addr,
                   static_cast<unsigned>(port), holder.empty() ? "another program" : holder.c_str());
    fflush(nullptr);
    // No exit handlers: the other tasks keep running until the process ends.
    _exit(EXIT_FAILURE);
}
