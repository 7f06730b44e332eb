/*
 * Serves HTTP over asio event loops, one thread to a loop. Each connection stays on one loop, so
 * its state needs no lock, and goes round a cycle: wait idle, read header, read body, dispatch,
 * send, wait again. Requests that may block are dispatched on a worker pool and their answers
 * posted back to the connection's loop. Bind must succeed before Serve; Stop ends the loops at
 * once, while Shutdown first sets a draining flag, closes idle sessions and waits on the shared
 * tracker for running requests.
 */
#include "http_open_api/openAPI_module/api/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http_open_api/openAPI_module/api/http_answer.h"

namespace api {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Threads for requests that may block.
constexpr size_t kWorkers = 4;
// Request line and headers together stay within this.
constexpr uint32_t kHeaderLimit = 8192;

// Methods the server knows; any other request line is a bad request.
bool known_method(beast::string_view m)
{
    // The comparison is exact, so "get" in lower case is not known.
    for (const char* k : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"})
        if (m == k) return true;
    return false;
}

class Session;

// The sessions and how many of them run a request, for a graceful stop.
struct Tracker {
    // Read by loops and workers without the mutex, hence atomic. Once set it stays set.
    std::atomic<bool> draining{false};
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;
    // Weak, so that the table keeps no connection alive; a session erases its own entry when it is
    // destroyed.
    std::map<const Session*, std::weak_ptr<Session>> sessions;

    // Must be called in pairs, since the count is unsigned; Session::set_running sees to that by
    // passing on changes only.
    void add_running(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = on ? running + 1 : running - 1;
        if (running == 0) idle.notify_all();
    }
};

// One instance in Impl, held by reference in the sessions, so Impl's copy must outlive them.
struct Shared {
    HttpServer::Dispatch dispatch;
    HttpServer::Limits limits;
    HttpServer::MayBlock mayBlock;
    // Runs the requests that may block, away from the event loops.
    net::thread_pool* workers;
    Tracker* tracker;
};

// The answer text of the dispatcher to req; a draining server ends the
// connection after it.
std::string respond(const Shared& shared, const httplib::Request& req, bool close)
{
    // Changes only the header sent. The caller's own flag stays as it was, and await_request
    // closes a draining connection once its buffer is empty.
    close = close || shared.tracker->draining;
    httplib::Response res;
    try {
        shared.dispatch(req, res);
    } catch (const std::exception&) {
        // Start afresh, so that headers or body set before the exception do not go out with the
        // 500.
        res = httplib::Response();
        res.status = 500;
    }
    // A new httplib response has status -1; still finding it means that the dispatcher set none.
    if (res.status == -1) res.status = 404;
    return AnswerText(req, res, close);
}

// One client connection: waits idle for a request, reads it whole within the
// request deadline, answers, and waits again while the client keeps it alive.
class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(tcp::socket&& socket, const Shared& shared) : stream_(std::move(socket)), shared_(shared) {}
    ~Session()
    {
        // Counts out a session dropped in the middle of a request, for example when its loop is
        // destroyed. It must come before the lock below, because add_running takes the same
        // non-recursive mutex.
        set_running(false);
        std::lock_guard<std::mutex> lock(shared_.tracker->mutex);
        shared_.tracker->sessions.erase(this);
    }

    void Start()
    {
        beast::error_code ec;
        // Fails when the client has already gone; returning drops the last reference and with it
        // the socket.
        tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
        if (ec) return;
        remoteAddr_ = peer.address().to_string();
        remotePort_ = peer.port();
        {
            std::lock_guard<std::mutex> lock(shared_.tracker->mutex);
            // Entered before the first read. A session that comes too late for the list Shutdown
            // takes finds draining set in await_request instead.
            shared_.tracker->sessions[this] = shared_from_this();
        }
        // Start runs on the accepting loop; from here on the session runs on its own.
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->await_request(); });
    }

    // Closes the connection unless it runs a request.
    void CloseIfIdle()
    {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->running_) self->close();
        });
    }

   private:
    void set_running(bool on)
    {
        if (running_ == on) return;
        running_ = on;
        shared_.tracker->add_running(on);
    }

    void await_request()
    {
        // Bytes left over from the last read start a pipelined request. The session then stays
        // counted as running between the two.
        if (buffer_.size() > 0) return read_header();
        set_running(false);
        if (shared_.tracker->draining) return close();
        stream_.expires_after(shared_.limits.idle);
        // A plain read awaits the first bytes, so the idle limit covers only the wait and the
        // request limit starts afresh with the data.
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec) return self->close();
            self->buffer_.commit(n);
            self->read_header();
        });
    }

    void read_header()
    {
        set_running(true);
        // The deadline of the whole request runs from its first byte.
        stream_.expires_after(shared_.limits.request);
        // A parser handles one message only, so each request gets a new one.
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        // Beast checks Content-Length against this limit while still reading the header. Lifting
        // it lets on_header see the length and choose to drain the body.
        parser_->body_limit(std::numeric_limits<uint64_t>::max());
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
    }

    void on_header(beast::error_code ec)
    {
        // The client is gone or too slow, so no answer is sent. Other errors, such as a header
        // above the limit, get a 400.
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::connection_reset)
            return close();
        if (ec || !known_method(parser_->get().method_string())) return refuse(400);
        const auto& msg = parser_->get();
        boost::optional<uint64_t> length = parser_->content_length();
        if (length && *length > shared_.limits.maxBody) {
            // Read the body away so that the client sees the answer.
            drain_ = *length;
            return drain();
        }
        // A chunked body announces no length, so this limit catches it during the read.
        parser_->body_limit(shared_.limits.maxBody);
        if (!parser_->is_done() && beast::iequals(msg[http::field::expect], "100-continue")) {
            // Static because the write still uses the text after this function has returned; the
            // size leaves out the closing null.
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(stream_, net::buffer(kContinue, sizeof kContinue - 1),
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                                 if (ec) return self->close();
                                 self->read_body();
                             });
            return;
        }
        read_body();
    }

    void read_body()
    {
        if (parser_->is_done()) return answer();
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec == http::error::body_limit) return self->refuse(413);
            if (ec) return self->close();
            self->answer();
        });
    }

    // Discards the body piece by piece, still under the request deadline. With a length of 1500
    // and 300 bytes already buffered, the first pass leaves 1200 to read; at 0 the 413 goes out.
    void drain()
    {
        size_t n = static_cast<size_t>(std::min<uint64_t>(drain_, buffer_.size()));
        buffer_.consume(n);
        drain_ -= n;
        if (drain_ == 0) return refuse(413);
        stream_.async_read_some(buffer_.prepare(static_cast<size_t>(std::min<uint64_t>(drain_, 65536))),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    if (ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->drain();
                                });
    }

    // Moves the body out of the parser, so it can be called only once for each request.
    httplib::Request request()
    {
        auto& msg = parser_->get();
        httplib::Request req;
        req.method = std::string(msg.method_string());
        req.version = msg.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        req.target = std::string(msg.target());
        // For "/a%20b?x=1" the path becomes "/a b" and the parameters get x=1, while target keeps
        // the raw text. Without a '?' the whole target is the path.
        size_t q = req.target.find('?');
        req.path = httplib::detail::decode_url(req.target.substr(0, q), false);
        if (q != std::string::npos) httplib::detail::parse_query_text(req.target.substr(q + 1), req.params);
        for (const auto& f : msg) req.headers.emplace(std::string(f.name_string()), std::string(f.value()));
        req.body = std::move(msg.body());
        req.remote_addr = remoteAddr_;
        req.remote_port = remotePort_;
        return req;
    }

    void answer()
    {
        bool close = !parser_->get().keep_alive();
        auto req = std::make_shared<httplib::Request>(request());
        // Without a mayBlock test every request runs here, holding up the other connections of
        // this loop until it is done.
        if (!shared_.mayBlock || !shared_.mayBlock(*req)) return send(respond(shared_, *req, close), close);
        // Nothing is read meanwhile: pipelined requests keep their order.
        net::post(*shared_.workers, [self = shared_from_this(), req, close] {
            // The worker only builds the text; the stream is touched on its own loop alone.
            std::string text = respond(self->shared_, *req, close);
            net::post(self->stream_.get_executor(),
                      [self, text = std::move(text), close]() mutable { self->send(std::move(text), close); });
        });
    }

    // An answer without the handlers; the connection ends after it.
    void refuse(int status)
    {
        // An empty request will do: with close set, its headers are not consulted, and there is no
        // body to send.
        httplib::Request req;
        httplib::Response res;
        res.status = status;
        send(AnswerText(req, res, true), true);
    }

    // The text moves into out_ because the write refers to it until it completes. Only then does
    // the cycle go on, so there is one write at a time.
    void send(std::string text, bool close)
    {
        // Within the deadline of the request it answers.
        out_ = std::move(text);
        parser_.reset();
        net::async_write(stream_, net::buffer(out_), [self = shared_from_this(), close](beast::error_code ec, size_t) {
            if (ec || close) return self->close();
            self->await_request();
        });
    }

    // May run twice: closing the socket aborts a pending read, whose handler calls this again. The
    // repeat changes nothing, as errors are ignored and set_running skips an unchanged state.
    void close()
    {
        set_running(false);
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    const Shared& shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    uint64_t drain_ = 0;
    std::string out_;
    std::string remoteAddr_;
    int remotePort_ = 0;
    // Event loop only.
    bool running_ = false;
};

}  // namespace

// One event loop per serving thread; the first also accepts and hands each
// new connection to the loops in turn.
struct HttpServer::Impl {
    Impl(Dispatch dispatch, Limits limits, MayBlock mayBlock)
        : shared{std::move(dispatch), limits, std::move(mayBlock), &workers, &tracker}
    {
    }

    // The acceptor and the retry timer are built on loops.front(), so one loop must exist before
    // Serve adds the others.
    static std::vector<std::unique_ptr<net::io_context>> first_loop()
    {
        std::vector<std::unique_ptr<net::io_context>> v;
        v.push_back(std::make_unique<net::io_context>(1));
        return v;
    }

    void accept()
    {
        // With 3 loops, connections go to 0, 1, 2, 0 and so on. The socket belongs to the chosen
        // loop, while the handler runs on the acceptor's.
        net::io_context& next = *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
            // The second test catches an accept that completed just before the acceptor was
            // closed.
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            if (ec) {
                // Out of descriptors or memory: try again shortly.
                retry.expires_after(std::chrono::milliseconds(100));
                retry.async_wait([this](beast::error_code e) {
                    if (!e) accept();
                });
                return;
            }
            beast::error_code ign;
            socket.set_option(tcp::no_delay(true), ign);
            // Only the session's pending handlers hold it from here; when none is left, it is
            // destroyed.
            std::make_shared<Session>(std::move(socket), shared)->Start();
            accept();
        });
    }

    // Declared first, so destroyed last: when the loops go, they drop pending handlers and their
    // sessions, whose destructors still use tracker and shared.
    Tracker tracker;
    Shared shared;
    // Guards stopped and the growth of loops against Stop and Shutdown on other threads.
    std::mutex loopsMutex;
    bool stopped = false;
    std::vector<std::unique_ptr<net::io_context>> loops = first_loop();
    size_t nextLoop = 0;
    tcp::acceptor acceptor{*loops.front()};
    net::steady_timer retry{*loops.front()};
    // Declared last: stopped and joined before the loops go.
    net::thread_pool workers{kWorkers};
};

HttpServer::HttpServer(Dispatch dispatch, Limits limits, MayBlock mayBlock)
    : impl_(std::make_unique<Impl>(std::move(dispatch), limits, std::move(mayBlock)))
{
}

// Defined here because Impl is complete only in this file.
HttpServer::~HttpServer() = default;

// Each step runs only if those before it succeeded, so ec holds the first failure. The host must
// be a numeric address, as names are not resolved.
int HttpServer::Bind(const std::string& host, int port)
{
    beast::error_code ec;
    net::ip::address addr = net::ip::make_address(host, ec);
    tcp::acceptor& a = impl_->acceptor;
    if (!ec) a.open(tcp::endpoint(addr, 0).protocol(), ec);
    // SO_REUSEADDR alone: a second server on the port fails to bind rather than share it.
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(tcp::endpoint(addr, static_cast<unsigned short>(port)), ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        // Saved before the close, which overwrites ec.
        errno = ec.value();
        a.close(ec);
        return -1;
    }
    return a.local_endpoint().port();
}

bool HttpServer::Serve(unsigned threads)
{
    if (!impl_->acceptor.is_open()) return false;
    {
        std::lock_guard<std::mutex> lock(impl_->loopsMutex);
        if (impl_->stopped) return true;
        // The first loop exists already, so 4 threads add 3 loops; 0 counts as 1.
        while (impl_->loops.size() < std::max(threads, 1u))
            impl_->loops.push_back(std::make_unique<net::io_context>(1));
    }
    // Each loop keeps running while it has no connection.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> idle;
    for (auto& loop : impl_->loops) idle.push_back(net::make_work_guard(*loop));
    impl_->accept();
    std::vector<std::thread> pool;
    for (size_t i = 1; i < impl_->loops.size(); i++) pool.emplace_back([this, i] { impl_->loops[i]->run(); });
    // The calling thread serves the first loop and returns after Stop. A Stop that comes before
    // run makes run return at once.
    impl_->loops[0]->run();
    for (auto& t : pool) t.join();
    return true;
}

void HttpServer::Shutdown(std::chrono::milliseconds grace)
{
    Tracker& t = impl_->tracker;
    t.draining = true;
    {
        std::lock_guard<std::mutex> lock(impl_->loopsMutex);
        if (!impl_->stopped) {
            // The acceptor and timer are used on the first loop, so they are closed there too.
            net::post(*impl_->loops.front(), [this] {
                beast::error_code ec;
                impl_->acceptor.close(ec);
                impl_->retry.cancel();
            });
        }
    }
    // Strong references are gathered under the lock but used and released outside it: dropping the
    // last one runs ~Session, which takes the same mutex.
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto& s : t.sessions)
            if (auto p = s.second.lock()) sessions.push_back(std::move(p));
    }
    for (auto& s : sessions) s->CloseIfIdle();
    sessions.clear();
    {
        std::unique_lock<std::mutex> lock(t.mutex);
        // Returns at once when nothing runs; requests still running after grace are cut off by
        // Stop.
        t.idle.wait_for(lock, grace, [&t] { return t.running == 0; });
    }
    Stop();
}

void HttpServer::Stop()
{
    std::lock_guard<std::mutex> lock(impl_->loopsMutex);
    impl_->stopped = true;
    for (auto& loop : impl_->loops) loop->stop();
}

}  // namespace api
