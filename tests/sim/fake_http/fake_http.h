// A scripted HTTP/HTTPS server for tests of the HTTP clients: every request is
// logged (method, target, headers, body, multipart fields) and answered from
// a script of answers per method and path. Binds on 127.0.0.0/8 only.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct FakeHttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::multimap<std::string, std::string> headers;
    std::string body;
    std::map<std::string, std::string> form;  // multipart fields
    std::string header(const std::string& name) const;
};

struct FakeHttpAnswer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;    // held back this long (cut short by stop)
    bool hold = false;  // held back until the next release_held() (or stop)
};

class FakeHttpServer {
   public:
    // certFile and keyFile empty: plain HTTP.
    FakeHttpServer(const std::string& certFile = "", const std::string& keyFile = "");
    ~FakeHttpServer();
    // Binds host (127.x.y.z) and port (0: any free one) and serves on a
    // thread; the bound port, or -1.
    int start(const std::string& host, int port);
    void stop();

    // Answers queued for "METHOD path", each served once in order; the last
    // one stays for later requests. A path with a query names that target
    // only.
    void script(const std::string& method, const std::string& path, const FakeHttpAnswer& answer);
    // Answer to requests no script names (default 404).
    void fallback(const FakeHttpAnswer& answer);
    std::vector<FakeHttpRequest> requests() const;
    size_t request_count() const;
    void clear_log();
    // Lets the answers held now go.
    void release_held();

   private:
    FakeHttpAnswer next_answer(const std::string& key);
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    mutable std::mutex mu_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    unsigned releases_ = 0;
    std::map<std::string, std::deque<std::pair<FakeHttpAnswer, bool>>> script_;  // answer, served
    FakeHttpAnswer fallback_;
    std::vector<FakeHttpRequest> log_;
};

// Certificates made at test time with the openssl tool in dir.
struct TestCert {
    std::string cert;
    std::string key;
};
// A CA named name: its certificate and key in dir.
TestCert make_test_ca(const std::string& dir, const std::string& name);
// A server certificate for the IP address ip (and the DNS name dns, when
// given) signed by ca.
TestCert make_test_server_cert(const std::string& dir, const TestCert& ca, const std::string& ip,
                               const std::string& name, const std::string& dns = "");
