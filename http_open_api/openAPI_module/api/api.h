// The API layer: the HTTP server on port 18800, the "/openapi" group with its
// handler chain, and the routes.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <string>

#include "http_open_api/product/common_module/middleware/context.h"

namespace api {

constexpr int kPort = 18800;
// Request bodies beyond this are refused (413) before any handler runs.
constexpr size_t kMaxBody = 1 << 20;
// Read and write time-outs of a connection, seconds.
constexpr int kIoTimeoutS = 10;

using Handler = std::function<void(Context&)>;

// The routing group: every route is a POST (and OPTIONS) under its prefix,
// behind the token check, AuthToken and HandleLog.
class Group {
   public:
    using Routes = std::map<std::string, httplib::Server::Handler>;
    Group(httplib::Server& svr, Routes& routes, const std::string& prefix) : svr_(svr), routes_(routes), prefix_(prefix)
    {
    }
    void POST(const std::string& path, Handler handler);

   private:
    httplib::Server& svr_;
    Routes& routes_;
    std::string prefix_;
};

// The server with its chain and routes; Serve blocks until Stop.
class ApiServer {
   public:
    ApiServer();
    // Binds host:port (0: any free port). The port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when serving ended with an error.
    bool Serve();
    void Stop();

   private:
    httplib::Server svr_;
    // Full path -> chain, for POSTs that the library would refuse for
    // lacking a Content-Length.
    Group::Routes routes_;
};

// The token check of the chain: the "Authorization" bearer token verified as
// HS256 with the signing key; failures answer 10004 except on exempt paths.
void CheckToken(Context& ctx);
// The session check: the verified token must be one of the active sessions.
void AuthToken(Context& ctx);

// Routes of the authentication API and of the controller API.
void AuthenticationRoutes(Group& group);
void ControllerRoutes(Group& group);

// Builds the server and serves on kPort until SIGINT or SIGTERM. 0, or -1
// when serving ended with an error.
int Initialize();
void Finalize();

}  // namespace api
