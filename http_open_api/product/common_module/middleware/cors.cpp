/*
 * Answers CORS pre-flight requests before routing and adds the any-origin header to the requests
 * it lets through.
 */
#include "http_open_api/product/common_module/middleware/cors.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace middleware {

namespace {

bool allowed_method(std::string m)
{
    // Compared in upper case, so "post" passes too; only this copy changes, and the allow header
    // repeats the client's own spelling.
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::toupper(c); });
    return m == "GET" || m == "POST" || m == "OPTIONS";
}

}  // namespace

httplib::Server::HandlerWithResponse MyCors()
{
    return [](const httplib::Request& req, httplib::Response& res) {
        using R = httplib::Server::HandlerResponse;
        // An OPTIONS request without either header is no pre-flight and goes on to routing.
        bool preflight =
            req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method") && req.has_header("Origin");
        if (!preflight) {
            res.set_header("Access-Control-Allow-Origin", "*");
            return R::Unhandled;
        }
        std::string method = req.get_header_value("Access-Control-Request-Method");
        if (!allowed_method(method)) {
            // The refusal carries no allow headers, so a browser does not send the actual request.
            res.status = 403;
            return R::Handled;
        }
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Allow-Methods", method);
        std::string headers = req.get_header_value("Access-Control-Request-Headers");
        if (!headers.empty()) res.set_header("Access-Control-Allow-Headers", headers);
        res.status = 200;
        return R::Handled;
    };
}

}  // namespace middleware
