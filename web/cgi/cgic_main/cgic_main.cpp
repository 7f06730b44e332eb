// cgic's main: the program refuses to run without a board root, then the
// request is parsed and the program's cgiMain answers it.
#include <cstdio>

#include "platform/sys/sys.h"
#include "web/cgi/common/cgic.h"

int main()
{
    if (board_root_check() != 0) return 1;
    cgiOut = stdout;
    // A request that cannot be parsed is answered as an empty form.
    cgiFormLoadProcess();
    int rc = cgiMain();
    std::fflush(cgiOut);
    return rc;
}
