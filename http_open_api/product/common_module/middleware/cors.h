// CORS in front of every route: any origin, methods GET, POST and OPTIONS,
// any request header, no credentials.
#pragma once

#include <httplib.h>

namespace middleware {

// The handler that runs before routing: answers a pre-flight request itself
// (200 with the allow headers, 403 for a method outside the three) and lets
// every other request go on with "Access-Control-Allow-Origin: *".
httplib::Server::HandlerWithResponse MyCors();

}  // namespace middleware
