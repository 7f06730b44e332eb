// The API layer: the HTTP server on port 18800, the "/openapi" group with its
// handler chain, and the routes.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "http_open_api/openAPI_module/api/http_server.h"
#include "http_open_api/product/common_module/middleware/context.h"

namespace api {

constexpr int kPort = 18800;
// Request bodies beyond this are refused (413) before any handler runs.
constexpr size_t kMaxBody = 1 << 20;
// A request must arrive whole, and its answer leave, within this many seconds.
constexpr int kIoTimeoutS = 10;
// On SIGINT or SIGTERM, running requests get this many seconds to finish.
constexpr int kShutdownGraceS = 5;

using Handler = std::function<void(Context&)>;

// The routing group: every route is a POST (and OPTIONS) under its prefix,
// behind the token check, AuthToken and HandleLog.
class Group {
   public:
    using Routes = std::map<std::string, std::function<void(const httplib::Request&, httplib::Response&)>>;
    Group(Routes& routes, const std::string& prefix) : routes_(routes), prefix_(prefix) {}
    void POST(const std::string& path, Handler handler);

   private:
    Routes& routes_;
    std::string prefix_;
};

// The server with its chain and routes; Serve blocks until Stop.
class ApiServer {
   public:
    ApiServer();
    ~ApiServer();
    // Binds host:port (0: any free port). The port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when serving ended with an error.
    bool Serve();
    void Stop();
    // Stops once the running requests are answered, within grace.
    void Shutdown(std::chrono::milliseconds grace);

   private:
    // The routing: CORS, then the route of the path for POST and OPTIONS.
    void dispatch(const httplib::Request& req, httplib::Response& res);

    // Full path -> chain.
    Group::Routes routes_;
    std::unique_ptr<HttpServer> http_;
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
