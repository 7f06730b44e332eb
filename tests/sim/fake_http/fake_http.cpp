/*
 * Runs an httplib server, plain or TLS, that logs each request and replies with answers queued by
 * the test, and makes short-lived certificates with the openssl tool. One handler serves the four
 * registered methods: under mu_ it logs the request and picks the answer, then it waits out a
 * delay or a hold, and only then fills in the response. The script, fallback, log, stop flag and
 * release counter are shared with the test's threads under mu_, and stopCv_ wakes waiting
 * handlers. Nothing resets the stop flag, so after a stop no answer is held back any more.
 */
#include "tests/sim/fake_http/fake_http.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

std::string FakeHttpRequest::header(const std::string& name) const
{
    for (const auto& h : headers) {
        // Names compare without regard to case, and the first match wins. A missing header and an
        // empty one both give "".
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    }
    return "";
}

FakeHttpServer::FakeHttpServer(const std::string& certFile, const std::string& keyFile)
{
    if (certFile.empty()) {
        server_ = std::make_unique<httplib::Server>();
    } else {
        server_ = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    }
    fallback_.status = 404;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        FakeHttpRequest r;
        r.method = req.method;
        r.target = req.target;
        r.path = req.path;
        for (const auto& h : req.headers) r.headers.emplace(h.first, h.second);
        r.body = req.body;
        for (const auto& f : req.files) r.form[f.first] = f.second.content;
        FakeHttpAnswer a;
        unsigned gen = 0;  // a held answer waits for a release after it was logged
        {
            std::lock_guard<std::mutex> lock(mu_);
            log_.push_back(r);
            const std::string byTarget = req.method + " " + req.target;
            // A script for the exact target wins over one for the bare path: for GET /a?x=1 the
            // key "GET /a?x=1" is looked up first, then "GET /a".
            a = next_answer(script_.count(byTarget) != 0 ? byTarget : req.method + " " + req.path);
            // Read under the same lock that logs the request, so a test that sees the request in
            // the log and then calls release_held() moves the counter past this value and the
            // release is not missed.
            gen = releases_;
        }
        if (a.delayMs > 0) {
            std::unique_lock<std::mutex> lock(mu_);
            // The wait gives up mu_, so other requests and the test's calls go on meanwhile.
            stopCv_.wait_for(lock, std::chrono::milliseconds(a.delayMs), [this] { return stopping_; });
        }
        if (a.hold) {
            std::unique_lock<std::mutex> lock(mu_);
            stopCv_.wait(lock, [this, gen] { return stopping_ || releases_ != gen; });
        }
        res.status = a.status;
        for (const auto& h : a.headers) res.headers.emplace(h.first, h.second);
        res.set_content(a.body, "application/json");
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

int FakeHttpServer::start(const std::string& host, int port)
{
    // Only a literal address starting with "127." passes; a name such as "localhost" is refused as
    // well.
    if (host.rfind("127.", 0) != 0) return -1;
    int bound = port;
    if (port == 0) {
        bound = server_->bind_to_any_port(host);
    } else if (!server_->bind_to_port(host, port)) {
        bound = -1;
    }
    if (bound <= 0) return -1;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Ready once listening (connections are queued from the bind on anyway).
    for (int i = 0; i < 10000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void FakeHttpServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Set under the lock, so a handler cannot test the flag and then sleep through the
        // notification. Held handlers have to be let go before the join below, as the server waits
        // for running ones to finish.
        stopping_ = true;
    }
    stopCv_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHttpServer::script(const std::string& method, const std::string& path, const FakeHttpAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mu_);
    script_[method + " " + path].emplace_back(answer, false);
}

void FakeHttpServer::fallback(const FakeHttpAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mu_);
    fallback_ = answer;
}

FakeHttpAnswer FakeHttpServer::next_answer(const std::string& key)
{
    auto it = script_.find(key);
    if (it == script_.end() || it->second.empty()) return fallback_;
    auto& q = it->second;
    while (q.size() > 1 && q.front().second) q.pop_front();
    // The caller holds mu_. The answer is marked, not removed, and is dropped at a later request
    // only if another is queued behind it: with A and B scripted, three requests get A, B, B, and
    // scripting C then makes the next one C.
    q.front().second = true;
    return q.front().first;
}

std::vector<FakeHttpRequest> FakeHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return log_;
}

size_t FakeHttpServer::request_count() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return log_.size();
}

void FakeHttpServer::release_held()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        // A counter, not a flag, so just the answers held now are let go; later requests start
        // from the new value and wait for the next release.
        ++releases_;
    }
    stopCv_.notify_all();
}

void FakeHttpServer::clear_log()
{
    std::lock_guard<std::mutex> lock(mu_);
    log_.clear();
}

namespace {

void run(const std::string& cmd)
{
    // The tool's output is discarded, so the exception carries the command line to run by hand.
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

}  // namespace

TestCert make_test_ca(const std::string& dir, const std::string& name)
{
    TestCert ca{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    // Verifiers accept a certificate as an issuer only if it is marked as a CA, and keyCertSign
    // lets its key sign others.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" + name +
        " -keyout " + ca.key + " -out " + ca.cert +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    return ca;
}

TestCert make_test_server_cert(const std::string& dir, const TestCert& ca, const std::string& ip,
                               const std::string& name, const std::string& dns)
{
    TestCert c{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    const std::string csr = dir + "/" + name + ".csr", ext = dir + "/" + name + ".ext";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it. Clients match the address they connect to against subjectAltName.
    std::ofstream(ext) << "subjectAltName=IP:" << ip << (dns.empty() ? "" : ",DNS:" + dns)
                       << "\nbasicConstraints=CA:FALSE\n";
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + ip + " -keyout " + c.key +
        " -out " + csr);
    // The extensions are passed here because signing a request does not copy them from it by
    // default.
    run("openssl x509 -req -in " + csr + " -CA " + ca.cert + " -CAkey " + ca.key + " -CAcreateserial -days 2 -out " +
        c.cert + " -extfile " + ext);
    return c;
}
