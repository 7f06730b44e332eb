#include "http_open_api/openAPI_module/api/api.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "http_open_api/openAPI_module/api/http_answer.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/middleware/cors.h"
#include "http_open_api/product/common_module/middleware/handle_log.h"

namespace api {

void Group::POST(const std::string& path, Handler handler)
{
    routes_[prefix_ + path] = [handler](const httplib::Request& req, httplib::Response& res) {
        Context ctx(req, res);
        CheckToken(ctx);
        if (ctx.answered) return;
        AuthToken(ctx);
        if (ctx.answered) return;
        middleware::HandleLog(ctx);
        handler(ctx);
    };
}

namespace {

// Serving threads: one per processor this process may run on, at most four.
unsigned serving_threads()
{
    cpu_set_t set;
    int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return static_cast<unsigned>(std::min(std::max(n, 1), 4));
}

// Every route but the views may wait on the local link (a send has a time-out
// of its own) or another peer.
bool may_block(const httplib::Request& req)
{
    static const std::set<std::string> kViews = {"/openapi/controller/get-status", "/openapi/v1/controller/get-status",
                                                 "/openapi/v1/controller/get-configs",
                                                 "/openapi/v1/controller/get-baseinfo"};
    return kViews.count(req.path) == 0;
}

}  // namespace

ApiServer::ApiServer()
    : http_(std::make_unique<HttpServer>(
          [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); },
          HttpServer::Limits{kMaxBody, std::chrono::seconds(kKeepAliveS), std::chrono::seconds(kIoTimeoutS)},
          may_block))
{
    Group group(routes_, "/openapi");
    AuthenticationRoutes(group);
    ControllerRoutes(group);
    printf("http server init success\n");
    fflush(stdout);
}

ApiServer::~ApiServer() = default;

void ApiServer::dispatch(const httplib::Request& req, httplib::Response& res)
{
    static const auto cors = middleware::MyCors();
    if (cors(req, res) == httplib::Server::HandlerResponse::Handled) return;
    if (req.method == "POST" || req.method == "OPTIONS") {
        auto it = routes_.find(req.path);
        if (it == routes_.end()) return;  // 404
        it->second(req, res);
        if (res.status == -1) res.status = 200;
    } else if (req.method == "CONNECT" || req.method == "TRACE" || req.method == "PRI") {
        res.status = 400;
    }
}

int ApiServer::Bind(const std::string& host, int port)
{
    return http_->Bind(host, port);
}

bool ApiServer::Serve()
{
    return http_->Serve(serving_threads());
}

void ApiServer::Stop()
{
    http_->Stop();
}

void ApiServer::Shutdown(std::chrono::milliseconds grace)
{
    http_->Shutdown(grace);
}

int Initialize()
{
    // SIGINT and SIGTERM reach only the waiter below, which stops the server
    // once the running requests are answered (also when started in the
    // background, where SIGINT comes ignored).
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Every connection holds a descriptor: allow as many as the system lets.
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    ApiServer server;
    errno = 0;
    if (server.Bind("0.0.0.0", kPort) < 0) {
        logger::Error("Shutdown with error: listen tcp :" + std::to_string(kPort) +
                      ": bind: " + (errno ? strerror(errno) : "failed"));
        return -1;
    }
    std::thread waiter([&server, set] {
        int sig = 0;
        sigwait(&set, &sig);
        if (sig != 0) server.Shutdown(std::chrono::seconds(kShutdownGraceS));
    });
    bool ok = server.Serve();
    // Serving ended without a signal (an error): release the waiter.
    if (!ok) {
        logger::Error("Shutdown with error: serving stopped");
        kill(getpid(), SIGTERM);
    }
    waiter.join();
    return ok ? 0 : -1;
}

void Finalize() {}

}  // namespace api
