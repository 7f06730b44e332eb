// The answer of the HTTP server as it goes on the wire: status line, the
// headers in the order of their names, the body.
#pragma once

#include <httplib.h>

#include <string>

namespace api {

// Seconds a kept-alive connection may stay idle between requests.
constexpr int kKeepAliveS = 5;

// The reason phrase of an HTTP status ("" for an unknown one).
const char* StatusText(int status);

// The whole answer to req. Adds "Connection: close" when close is set or the
// client asked for it, otherwise "Keep-Alive"; "Content-Length" always.
std::string AnswerText(const httplib::Request& req, httplib::Response& res, bool close);

}  // namespace api
