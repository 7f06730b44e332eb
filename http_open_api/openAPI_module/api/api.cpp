#include "http_open_api/openAPI_module/api/api.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/middleware/cors.h"
#include "http_open_api/product/common_module/middleware/handle_log.h"

namespace api {

void Group::POST(const std::string& path, Handler handler)
{
    auto chain = [handler](const httplib::Request& req, httplib::Response& res) {
        Context ctx(req, res);
        CheckToken(ctx);
        if (ctx.answered) return;
        AuthToken(ctx);
        if (ctx.answered) return;
        middleware::HandleLog(ctx);
        handler(ctx);
    };
    svr_.Post(prefix_ + path, chain);
    svr_.Options(prefix_ + path, chain);
    routes_[prefix_ + path] = chain;
}

ApiServer::ApiServer()
{
    auto cors = middleware::MyCors();
    svr_.set_pre_routing_handler([this, cors](const httplib::Request& req, httplib::Response& res) {
        if (cors(req, res) == httplib::Server::HandlerResponse::Handled)
            return httplib::Server::HandlerResponse::Handled;
        // A POST without Content-Length or chunked body has an empty body
        // (the library would answer 400).
        if (req.method == "POST" && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            auto it = routes_.find(req.path);
            if (it != routes_.end())
                it->second(req, res);
            else
                res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // SO_REUSEADDR alone: a second server on the port fails to bind rather
    // than share it (the library's default adds SO_REUSEPORT).
    svr_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr_.set_tcp_nodelay(true);
    svr_.set_payload_max_length(kMaxBody);
    svr_.set_read_timeout(kIoTimeoutS, 0);
    svr_.set_write_timeout(kIoTimeoutS, 0);
    Group group(svr_, routes_, "/openapi");
    AuthenticationRoutes(group);
    ControllerRoutes(group);
    printf("http server init success\n");
    fflush(stdout);
}

int ApiServer::Bind(const std::string& host, int port)
{
    if (port == 0) return svr_.bind_to_any_port(host);
    return svr_.bind_to_port(host, port) ? port : -1;
}

bool ApiServer::Serve()
{
    return svr_.listen_after_bind();
}

void ApiServer::Stop()
{
    svr_.stop();
}

int Initialize()
{
    // SIGINT and SIGTERM reach only the waiter below, which stops the server
    // (also when started in the background, where SIGINT comes ignored).
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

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
        if (sig != 0) server.Stop();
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
