// signout: answers every request with an HTTP Basic-authentication challenge,
// so the browser forgets the pages' credentials.
#include <cstdio>

#include "web/cgi/common/cgic.h"

int cgiMain()
{
    std::fputs("Status: 401 Unauthorized\nWWW-Authenticate: Basic realm=\"Enter your password:\"\n\nUnauthorized\n",
               cgiOut);
    return 0;
}

// The answer does not depend on the request: a request that could not be
// parsed signs out too.
int cgiRefused()
{
    return cgiMain();
}
