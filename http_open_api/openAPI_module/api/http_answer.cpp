/*
 * Builds the bytes of an answer: completes the connection and body headers, then joins status
 * line, headers, blank line and body into one string. A status outside the table gets an empty
 * phrase, and the line stays well formed.
 */
#include "http_open_api/openAPI_module/api/http_answer.h"

namespace api {

const char* StatusText(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "";
    }
}

// The headers are added to res itself, so the caller's response is changed by the call.
std::string AnswerText(const httplib::Request& req, httplib::Response& res, bool close)
{
    if (close || req.get_header_value("Connection") == "close")
        res.set_header("Connection", "close");
    else
        res.set_header("Keep-Alive", "timeout=" + std::to_string(kKeepAliveS));
    if (!res.has_header("Content-Type") && !res.body.empty()) res.set_header("Content-Type", "text/plain");
    // A length already set is kept. For HEAD the size of the body is still announced, although the
    // body is left out below.
    if (!res.has_header("Content-Length")) res.set_header("Content-Length", std::to_string(res.body.size()));

    std::string out;
    // 256 is a guess for status line and headers; a longer head only costs a reallocation.
    out.reserve(256 + res.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(res.status);
    out += ' ';
    out += StatusText(res.status);
    out += "\r\n";
    // The header table is ordered by name without regard to case.
    for (const auto& h : res.headers) {
        out += h.first;
        out += ": ";
        out += h.second;
        out += "\r\n";
    }
    out += "\r\n";
    if (req.method != "HEAD") out += res.body;
    return out;
}

}  // namespace api
