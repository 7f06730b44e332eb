// The HTTP/1.1 server under the API: a few threads serve every connection
// at once from one event loop, so idle or slow clients hold no thread.
// A connection may stay idle kKeepAliveS seconds between requests; a request
// must arrive whole (and its answer leave) within the request deadline.
// A request is running from its first byte until its answer has left.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace api {

class HttpServer {
   public:
    // Fills the response to a whole request; runs on a server thread.
    using Dispatch = std::function<void(const httplib::Request&, httplib::Response&)>;
    struct Limits {
        size_t maxBody;
        std::chrono::milliseconds idle;
        std::chrono::milliseconds request;
    };

    // True for a request whose handler may block (on a peer): it runs on a
    // few worker threads instead of the event loop.
    using MayBlock = std::function<bool(const httplib::Request&)>;

    HttpServer(Dispatch dispatch, Limits limits, MayBlock mayBlock = nullptr);
    ~HttpServer();
    // Binds host:port (0: any free port). The port, or -1 with errno set.
    int Bind(const std::string& host, int port);
    // Serves on `threads` threads until Stop; false when not bound.
    bool Serve(unsigned threads);
    // Ends Serve; safe from any thread, also before Serve.
    void Stop();
    // Ends Serve gracefully: takes no new connection, closes idle ones, and
    // lets the requests already begun finish and be answered, for at most
    // `grace`; then Stop. Returns when Stop has been called; any thread.
    void Shutdown(std::chrono::milliseconds grace);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace api
