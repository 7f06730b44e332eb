// cgic's main: the program refuses to run without a board root, then the
// request is parsed and the program's cgiMain answers it. A request that
// cannot be parsed never reaches cgiMain: an empty form would be taken for a
// page with every field cleared.
#include <cstdio>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"

__attribute__((weak)) int cgiRefused()
{
    cgi_response_print(CGI_FAILED, nullptr);
    return 1;
}

int main()
{
    if (board_root_check() != 0) return 1;
    cgiOut = stdout;
    int rc;
    if (cgiFormLoadProcess() != 0) {
        PrintErrorLineTo(stderr, "request refused, nothing changed: %s\n", cgiFormLoadError());
        rc = cgiRefused();
    } else {
        rc = cgiMain();
    }
    std::fflush(cgiOut);
    return rc;
}
