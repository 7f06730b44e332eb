// The HTTP layer under the API on loopback: what goes on the wire for
// pipelined, HTTP/1.0, chunked, 100-continue, malformed and oversized
// requests, the idle time-out and the request deadline, and the graceful stop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "http_open_api/openAPI_module/api/http_server.h"

namespace {

using std::chrono::milliseconds;

// Echoes method, path and body.
void echo(const httplib::Request& req, httplib::Response& res)
{
    // A status of -1 is how httplib marks a request nobody handled; the server must turn it into a
    // 404 with an empty body.
    res.status = req.path == "/missing" ? -1 : 200;
    // Without a body the text still ends in a space, as in "POST /b ", and the expected answers
    // count that byte in their length.
    if (res.status == 200) res.set_content(req.method + " " + req.path + " " + req.body, "text/x");
}

// True when the server closes the connection within `deadline`.
bool closed_within(int fd, milliseconds deadline)
{
    // The steady clock keeps the limit right when the wall clock is set.
    auto end = std::chrono::steady_clock::now() + deadline;
    char buf[256];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms so that the deadline is looked at regularly. Data that arrives
        // is read and dropped; only end of stream (0) or an error such as a reset (-1) counts as
        // closed.
        if (poll(&p, 1, 50) == 1 && read(fd, buf, sizeof buf) <= 0) return true;
    }
    return false;
}

// A connection to the port on loopback, or -1.
int dial_port(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Failure is an ordinary result here: the stop test dials until the port refuses. The
    // descriptor is closed on that path, so repeated tries don't use up descriptors.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
}

// Each test gets its own server with two event loops and very short limits, so that time-outs can
// be seen in real time. The helpers work on raw sockets because an HTTP client would hide the
// exact bytes and the moment of closing.
class OapiHttpServer : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Bound before the thread starts, so the port is known when the test body runs.
        port_ = server_.Bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.Serve(2); });
    }
    void TearDown() override
    {
        // Stop() has to come before join(), since Serve() returns only when told to.
        server_.Stop();
        thread_.join();
    }

    int dial()
    {
        int fd = dial_port(port_);
        EXPECT_GE(fd, 0);
        return fd;
    }
    static void put(int fd, const std::string& bytes)
    {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of killing the
        // test process with SIGPIPE. Sending everything in one call is what puts two requests on
        // the wire together.
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives until the server closes or `wait` passes without a byte.
    static std::string take(int fd, milliseconds wait)
    {
        std::string got;
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        // The wait starts anew after each read, so it limits silence and not the total time.
        while (poll(&p, 1, static_cast<int>(wait.count())) == 1) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Body cap of 16 bytes, idle time-out of 300 ms, request deadline of 600 ms. The tests use
    // these numbers: bodies of 17 bytes are one too long, and the pauses between sends stay below
    // 300 ms.
    api::HttpServer server_{echo, {16, milliseconds(300), milliseconds(600)}};
    int port_ = 0;
    std::thread thread_;
};

std::string answer(const std::string& body, const std::string& conn = "Keep-Alive: timeout=5")
{
    // Response headers go out sorted by name, so Connection comes before Content-Length, while
    // Keep-Alive follows Content-Type. A conn that starts with one of these names is put in its
    // place: answer("POST /a hi") gives Content-Length: 10 and ends its headers with Keep-Alive:
    // timeout=5.
    std::string c = conn.rfind("Connection", 0) == 0 ? conn + "\r\nContent-Length: " : "Content-Length: ";
    std::string k = conn.rfind("Keep-Alive", 0) == 0 ? "\r\n" + conn : "";
    return "HTTP/1.1 200 OK\r\n" + c + std::to_string(body.size()) + "\r\nContent-Type: text/x" + k + "\r\n\r\n" + body;
}

}  // namespace

TEST_F(OapiHttpServer, WireExchanges)
{
    const std::string kClose = "Connection: close";
    // Exact bytes in and out. The path reaches the handler decoded and without its query, so
    // /x%41?q=1 echoes as /xA. In the chunked case over the cap the size "11" is hexadecimal, that
    // is 17 bytes. Malformed and oversized requests close the connection although the client
    // didn't ask for it.
    struct Case {
        const char* what;
        std::string request;
        std::string expected;
    } cases[] = {
        {"two requests in one write, both answered in order",
         "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiPOST /b HTTP/1.1\r\nConnection: close\r\n\r\n",
         answer("POST /a hi") + answer("POST /b ", kClose)},
        {"HTTP/1.0 without keep-alive ends the connection", "GET /x%41?q=1 HTTP/1.0\r\n\r\n",
         answer("GET /xA ", kClose)},
        {"chunked body",
         "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         answer("POST /c abc", kClose)},
        {"100-continue before the body",
         "POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1\r\nConnection: close\r\n\r\nz",
         "HTTP/1.1 100 Continue\r\n\r\n" + answer("POST /e z", kClose)},
        {"no handler: 404 with an empty body", "POST /missing HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"unknown method", "FETCH /a HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"not HTTP", "hello there\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"body over the cap, read away and refused",
         "POST /a HTTP/1.1\r\nContent-Length: 17\r\n\r\n" + std::string(17, 'x'),
         "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"chunked body over the cap",
         "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n" + std::string(17, 'x') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        int fd = dial();
        put(fd, c.request);
        // All exchanges in the table end with the server closing, so take() returns at once; the
        // five seconds are used up only if a connection is wrongly left open.
        EXPECT_EQ(take(fd, milliseconds(5000)), c.expected) << c.what;
        close(fd);
    }
}

TEST_F(OapiHttpServer, IdleAndSlowConnectionsEnd)
{
    // Idle: closed after the idle time-out (300 ms), well within a second.
    int idle = dial();
    // Slow: a header line every 100 ms never completes the request; the
    // deadline (600 ms from its first byte) ends it.
    int slow = dial();
    // These first bytes start the request deadline.
    put(slow, "POST /a HTTP/1.1\r\n");
    auto start = std::chrono::steady_clock::now();
    bool slowClosed = false;
    // At most 100 rounds of 100 ms, so the test ends after about ten seconds even if the server
    // never closes.
    for (int i = 0; i < 100 && !slowClosed; i++) {
        std::this_thread::sleep_for(milliseconds(100));
        // Eight bytes, a whole header line. The result isn't checked because the server may
        // already have closed. Coming every 100 ms, the lines keep the connection from being idle
        // for 300 ms, so only the deadline can end it.
        send(slow, "X-A: b\r\n", 8, MSG_NOSIGNAL);
        pollfd p{slow, POLLIN, 0};
        char buf[64];
        slowClosed = poll(&p, 1, 0) == 1 && read(slow, buf, sizeof buf) <= 0;
    }
    EXPECT_TRUE(slowClosed);
    // Shows that the idle time-out didn't end it at 300 ms. The bound is below 600 because start
    // is read after the first bytes were sent.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(500));
    EXPECT_TRUE(closed_within(idle, milliseconds(5000)));
    // A kept-alive client between requests is idle too, and others are served.
    int kept = dial();
    put(kept, "POST /k HTTP/1.1\r\n\r\n");
    // 100 ms of silence ends the read while the connection is still open, as that is shorter than
    // the idle time-out. Only the status line, the first 15 characters, is compared.
    EXPECT_EQ(take(kept, milliseconds(100)).compare(0, 15, "HTTP/1.1 200 OK"), 0);
    EXPECT_TRUE(closed_within(kept, milliseconds(5000)));
    close(idle);
    close(slow);
    close(kept);
}

// A request that may block runs beside the event loop: with one loop, other
// clients are still answered while it waits.
TEST(OapiHttpServerBlocking, OthersAreServedMeanwhile)
{
    std::promise<void> release;
    // A shared future can be copied into the handler and waited on there, while the test keeps the
    // promise that ends the wait.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    api::HttpServer server(
        [released, &entered](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/block") {
                // A promise can be set only once, so a test may send "/block" a single time.
                entered.set_value();
                // The limit lets the request end by itself should the test fail before releasing
                // it.
                released.wait_for(std::chrono::seconds(20));
            }
            res.status = 200;
            res.set_content(req.path, "text/x");
        },
        {16, milliseconds(5000), milliseconds(30000)},
        [](const httplib::Request& req) { return req.path == "/block"; });
    int port = server.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // A single loop is the point: if "/block" ran on it, "/free" could get no answer until the
    // release.
    std::thread serving([&server] { server.Serve(1); });
    auto ask = [port](const std::string& path) {
        httplib::Client c("127.0.0.1", port);
        // Longer than the 20 seconds a handler may wait, so the client isn't the one to give up
        // first.
        c.set_read_timeout(30);
        auto r = c.Post(path.c_str());
        return r ? r->body : std::string("no answer");
    };
    // The async policy is required; a deferred call would not start before get(), and the wait for
    // entered below would time out.
    auto blocked = std::async(std::launch::async, ask, "/block");
    // Makes sure the handler is really waiting before "/free" is asked; otherwise the order of the
    // two would be chance.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(ask("/free"), "/free");
    // Still unanswered, so "/free" was served during the wait and not after it.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(blocked.get(), "/block");
    server.Stop();
    serving.join();
}

// A server whose "/block" requests wait on a worker until released (20 s at
// most), serving on one thread.
class OapiHttpServerStop : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Held by pointer so that a test can destroy the server itself. Idle time-out and deadline
        // are 30 seconds each, longer than the steps the tests watch, so a connection that ends
        // early was ended by the shutdown.
        server_ = std::make_unique<api::HttpServer>(
            [this](const httplib::Request& req, httplib::Response& res) {
                if (req.path == "/block") {
                    entered_.set_value();
                    released_.wait_for(std::chrono::seconds(20));
                }
                res.status = 200;
                res.set_content(req.path, "text/x");
            },
            api::HttpServer::Limits{16, milliseconds(30000), milliseconds(30000)},
            [](const httplib::Request& req) { return req.path == "/block"; });
        port_ = server_->Bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        serving_ = std::thread([this] { server_->Serve(1); });
        blocked_ = std::async(std::launch::async, [this] {
            httplib::Client c("127.0.0.1", port_);
            c.set_read_timeout(60);
            auto r = c.Post("/block");
            return r ? r->body : std::string("no answer");
        });
        // Tests start only once the handler has been entered, so one request is known to be
        // running.
        ASSERT_EQ(entered_.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    void TearDown() override
    {
        // Released first, so that no worker is left waiting when the server goes. The checks after
        // it allow for tests that have already joined the thread or destroyed the server.
        release();
        if (server_) server_->Stop();
        if (serving_.joinable()) serving_.join();
        server_.reset();
    }
    void release()
    {
        // Setting a promise twice throws, and both the tests and TearDown call this. The flag has
        // no lock because only the test's own thread uses it.
        if (!releasedOnce_) release_.set_value();
        releasedOnce_ = true;
    }

    std::unique_ptr<api::HttpServer> server_;
    int port_ = 0;
    std::promise<void> release_;
    bool releasedOnce_ = false;
    // Taken from release_ during construction, so it must stay declared after it.
    std::shared_future<void> released_ = release_.get_future().share();
    std::promise<void> entered_;
    std::thread serving_;
    // Declared last and so destroyed first: the destructor of a future from std::async waits for
    // its task, which still uses port_.
    std::future<std::string> blocked_;
};

TEST_F(OapiHttpServerStop, RunningRequestIsAnsweredNewOnesRefused)
{
    int idle = dial_port(port_);
    ASSERT_GE(idle, 0);
    // Runs on a thread of its own so that the test can watch the server while it winds down.
    std::thread stopper([this] { server_->Shutdown(std::chrono::seconds(60)); });
    // The listening socket goes first, then the idle connection.
    bool refused = false;
    // Connections may still be accepted for a moment after the shutdown begins; these are closed
    // and the dial repeated until one is refused.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !refused && std::chrono::steady_clock::now() < end;) {
        int fd = dial_port(port_);
        refused = fd < 0;
        if (fd >= 0) close(fd);
        if (!refused) std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(refused);
    // Twenty seconds is below the idle limit of 30, so this close can't be the idle time-out.
    EXPECT_TRUE(closed_within(idle, milliseconds(20000)));
    close(idle);
    // The running request still waits, and is answered once it ends.
    EXPECT_EQ(blocked_.wait_for(milliseconds(0)), std::future_status::timeout);
    release();
    EXPECT_EQ(blocked_.get(), "/block");
    stopper.join();
    serving_.join();
}

TEST_F(OapiHttpServerStop, GraceEndsTheWait)
{
    // The request outlasts the grace: serving ends without its answer.
    server_->Shutdown(milliseconds(300));
    // Joined before the release: Serve() must return while the handler is still waiting.
    serving_.join();
    // Lets the waiting handler return before the server is destroyed.
    release();
    server_.reset();
    EXPECT_EQ(blocked_.get(), "no answer");
}
