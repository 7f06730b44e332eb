// Event pushes to real receivers on loopback: the change names, the bodies of
// each kind, and a receiver that never answers.
#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/controller/compare_data.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/openAPI_module/service/controller/event_pool.h"
#include "http_open_api/openAPI_module/service/controller/event_push.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "tests/http_open_api/support/null_services.h"

namespace {

struct Received {
    std::string path, body, contentType;
    // get_header_value gives an empty string for a missing header, so this flag is needed to tell
    // "absent" from "empty".
    bool hasContentType;
};

// An HTTP server on loopback that records every POST.
class Receiver {
   public:
    Receiver()
    {
        // Runs on the server's own threads, so got_ is touched only under mu_, here and in
        // WaitFor.
        svr_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mu_);
            got_.push_back({req.path, req.body, req.get_header_value("Content-Type"), req.has_header("Content-Type")});
            cv_.notify_all();
            // The request is recorded before the answer is chosen, so "/redir" and "/big" count as
            // received like any other path.
            if (req.path == "/redir") {
                res.set_redirect(redirectTo);
            } else if (req.path == "/big") {
                res.set_content(std::string(100000, 'A'), "text/plain");
            } else {
                res.set_content("ok", "text/plain");
            }
        });
        // An idle connection kept open by a client is dropped after a second, so it cannot hold up
        // the join in the destructor for long.
        svr_.set_keep_alive_timeout(1);
        // Binding comes before the thread starts, so port_ is set and Url() is valid as soon as
        // the constructor returns.
        port_ = svr_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { svr_.listen_after_bind(); });
    }
    ~Receiver()
    {
        // listen_after_bind returns only after stop, so joining first would wait forever.
        svr_.stop();
        thread_.join();
    }
    // Where "/redir" sends its clients.
    std::string redirectTo;
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Waits (at most 10 s) until n requests have arrived; all of them.
    std::vector<Received> WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mu_);
        // The predicate covers requests that came before the call and wakeups without a cause. On
        // a timeout fewer than n are returned, so callers check the size themselves.
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return got_.size() >= n; });
        return got_;
    }

   private:
    httplib::Server svr_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Received> got_;
};

// A port that takes connections into its backlog and never answers.
class DeadReceiver {
   public:
    DeadReceiver()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the system pick a free one; getsockname below reads back
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // accept is never called. The system completes the connection by itself, so a client can
        // connect and send its request, then waits for an answer that does not come.
        listen(fd_, 64);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // Closing resets the waiting connections, so their pushes end.
    ~DeadReceiver() { close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/dead"; }

   private:
    int fd_ = -1;
    int port_ = 0;
};

// The legacy state push takes its URLs from the authentication service and not from the
// controller, hence a fake with a list the test can set.
struct FakeAuth : testsupport::NullAuth {
    std::vector<std::string> urls;
    std::vector<std::string> GetActiveEventUrl() override { return urls; }
};

size_t thread_count()
{
    size_t n = 0;
    DIR* d = opendir("/proc/self/task");
    // Each entry here is one thread of this process, except "." and "..", which the test below
    // leaves out.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

class OapiEventPush : public ::testing::Test {
   protected:
    void SetUp() override
    {
        manager::ClearServices();
        manager::RegisterSrvAuthentication(&auth_);
        manager::RegisterSrvController(&svc_);
    }
    void TearDown() override
    {
        // These are the two addresses the tests use, each cleared for all four kinds. Some were
        // never registered or are gone already, so the results are not checked.
        for (const char* ip : {"10.0.0.1", "10.0.0.2"}) {
            svc_.V1StateEventUnRegister(ip);
            svc_.V1ConfigEventUnRegister(ip);
            svc_.V1NotifyEventUnRegister(ip);
            svc_.V3NotifyDataUnRegister(ip);
        }
        manager::ClearServices();
    }
    // The four register methods share one signature, so a member pointer selects the kind. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void Register(int64_t (controller::Service::*reg)(const std::string&, const std::string&, std::string*),
                  const std::string& ip, const std::string& url)
    {
        std::string stored;
        ASSERT_EQ((svc_.*reg)(ip, url, &stored), 0);
        ASSERT_EQ(stored, url);
    }

    // The registry gets pointers to these two members, so TearDown has to clear it before they are
    // destroyed.
    FakeAuth auth_;
    controller::Service svc_;
};

// The "audio" and "system" members of the V1 status view, as texts per name.
std::map<std::string, std::string> v1_texts(const controller::systemStatus& s)
{
    // The microphone's mute is the reverse of its state: a MicState of 0 gives true, while the
    // main output is muted when MainAudMute is above 0.
    nlohmann::json audio = {{"outputs",
                             {{{"type", 0}, {"volume", s.MainAudVol}, {"mute", s.MainAudMute > 0}},
                              {{"type", 1}, {"volume", s.MicAudVol}, {"mute", s.MicState < 1}}}}};
    nlohmann::json system = {{"state", s.SystemState}, {"online", s.Online}};
    return {{"audio", audio.dump()}, {"system", system.dump()}};
}

TEST_F(OapiEventPush, AudioOnlyChangeNamesAudioAndAnIdenticalReportNothing)
{
    Receiver rx;
    Register(&controller::Service::V1StateEventRegister, "10.0.0.1", rx.Url("/state"));
    controller::StatusCache cache;
    // Sets the baseline. The report below repeats state 1, so the system text stays equal and only
    // audio can differ.
    ASSERT_TRUE(cache.Merge(nlohmann::json::parse(R"({"state":1,"centrolController":{"mainAudVol":20}})")));
    const char* report = R"({"state":1,"centrolController":{"mainAudVol":31,"micState":0}})";
    // The first round moves the main volume from 20 to 31 and pushes "audio". The second merges
    // the same report, the texts are equal, the list of names is empty and no push may follow.
    for (int i = 0; i < 2; i++) {
        auto before = v1_texts(cache.Get());
        ASSERT_TRUE(cache.Merge(nlohmann::json::parse(report)));
        controller::onEventV1StateUpdate(controller::compareData(before, v1_texts(cache.Get())));
    }
    // Waiting for the pool first matters for the count below: WaitFor(1) returns with the first
    // request and could miss an unwanted second one still in work.
    controller::ThePushPool().WaitIdle();
    auto got = rx.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/state");
    EXPECT_EQ(got[0].body, R"({"status":["audio"]})");
    EXPECT_EQ(got[0].contentType, "application/json; charset=UTF-8");
}

TEST_F(OapiEventPush, NeverAnsweringUrlDoesNotDelayAnother)
{
    Receiver rx;
    {
        DeadReceiver dead;
        Register(&controller::Service::V1ConfigEventRegister, "10.0.0.1", dead.Url());
        // Registered after the dead URL, so each event meets the one that never answers as well.
        Register(&controller::Service::V1ConfigEventRegister, "10.0.0.2", rx.Url("/cfg"));
        // Each event goes to both addresses. All five must reach rx while the pushes to the dead
        // one are still hanging.
        for (int i = 0; i < 5; i++) controller::onEventV1ConfigUpdate({"audio"});
        auto got = rx.WaitFor(5);
        ASSERT_EQ(got.size(), 5u);
        for (const auto& r : got) EXPECT_EQ(r.body, R"({"configs":["audio"]})");
        // Counted after both receivers have been in use, so threads the pushes needed to get going
        // are already included.
        size_t threads = thread_count();
        // Many events to the dead URL cost no thread each.
        for (int i = 0; i < 50; i++) controller::onEventV1ConfigUpdate({"system"});
        EXPECT_EQ(thread_count(), threads);
        svc_.V1ConfigEventUnRegister("10.0.0.1");
    }
    // Stands outside the block on purpose: dead is closed by then, which ends its waiting pushes
    // and lets the pool become idle.
    controller::ThePushPool().WaitIdle();
}

TEST_F(OapiEventPush, BodiesOfLegacyNotifyAndRawPushes)
{
    Receiver rx;
    auth_.urls = {rx.Url("/legacy")};
    Register(&controller::Service::V1NotifyEventRegister, "10.0.0.1", rx.Url("/notify"));
    Register(&controller::Service::V3NotifyDataRegister, "10.0.0.1", rx.Url("/raw"));

    controller::onEventStateUpdate();
    // All three kinds go to one receiver, and pushes may overtake each other. Letting the pool run
    // dry between them fixes the order that got[0] to got[2] rely on.
    controller::ThePushPool().WaitIdle();
    controller::NotifyReport report;
    report.Type = 1;
    report.Time = 5;
    // A false that was set is sent, while members never set do not appear in the expected body.
    report.Cancel = false;
    controller::onEventV1NotifyUpdate(&report);
    // A null report must be ignored; a push for it would make four requests instead of three.
    controller::onEventV1NotifyUpdate(nullptr);
    controller::ThePushPool().WaitIdle();
    // The length is given because the text holds a zero byte, where a C string would end: 24
    // characters of JSON plus three raw bytes make 27.
    std::string raw("{\"primative\":\"EqConfig\"}\x7e\x00\xff", 27);
    controller::onNotifyV3RawDataSend(raw);

    auto got = rx.WaitFor(3);
    ASSERT_EQ(got.size(), 3u);
    nlohmann::ordered_json view;
    // The legacy body is the complete status view. ordered_json keeps the members in the order
    // they were written, so the two dumps can be compared as texts.
    svc_.GetStatus(&view);
    EXPECT_EQ(got[0].path, "/legacy");
    EXPECT_EQ(got[0].body, view.dump());
    EXPECT_EQ(got[1].path, "/notify");
    EXPECT_EQ(got[1].body, R"({"type":1,"time":5,"cancel":false})");
    EXPECT_EQ(got[2].path, "/raw");
    EXPECT_EQ(got[2].body, raw);
    // The raw bytes are not declared as JSON or as any other type.
    EXPECT_FALSE(got[2].hasContentType);
}

TEST_F(OapiEventPush, RedirectsStayOnHttpAndLoggedAnswersAreCapped)
{
    char tmpl[] = "/tmp/oapi_push_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string secret = dir + "/secret.txt";
    std::ofstream(secret) << "TOPSECRET-MARKER";
    std::string err;
    ASSERT_EQ(logger::Init(dir + "/log", logger::kInfo, 2097152, 5, &err), 0) << err;

    Receiver rx;
    // If a push followed this redirect, the file's text would be logged as the answer, so the
    // marker missing from the log shows that it did not.
    rx.redirectTo = "file://" + secret;
    Register(&controller::Service::V1NotifyEventRegister, "10.0.0.1", rx.Url("/redir"));
    Register(&controller::Service::V1NotifyEventRegister, "10.0.0.2", rx.Url("/big"));
    controller::NotifyReport report;
    report.Type = 4;
    controller::onEventV1NotifyUpdate(&report);
    // An answer is logged when its push ends, so the pool has to be idle before the flush, and the
    // flush has to precede reading the files.
    controller::ThePushPool().WaitIdle();
    logger::Flush();

    std::string log;
    DIR* d = opendir((dir + "/log").c_str());
    ASSERT_NE(d, nullptr);
    // The files are joined whatever their names, so the test does not depend on how the logger
    // names them.
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(dir + "/log/" + e->d_name);
        log += std::string(std::istreambuf_iterator<char>(in), {});
    }
    closedir(d);
    EXPECT_NE(log.find("Notify URL:" + rx.Url("/redir") + "post data error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("TOPSECRET-MARKER"), std::string::npos);
    // Of the 100000 bytes only the first 1024 are logged, followed by the full size. The search
    // for 1025 in a row below makes sure that no longer piece was written anywhere else.
    EXPECT_NE(log.find("response data:" + std::string(1024, 'A') + "...(100000 bytes)"), std::string::npos);
    EXPECT_EQ(log.find(std::string(1025, 'A')), std::string::npos);
    ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST_F(OapiEventPush, OnlyHttpUrlsAreStored)
{
    std::string stored;
    EXPECT_EQ(svc_.V3NotifyDataRegister("10.0.0.1", "file:///etc/passwd", &stored), -4);
    EXPECT_EQ(svc_.V1StateEventRegister("10.0.0.1", "dict://127.0.0.1:11211/", &stored), -4);
    // A refused URL must leave no entry behind, not even an empty one.
    EXPECT_TRUE(svc_.GetV3NotifyDataUrl().empty());
    EXPECT_TRUE(svc_.GetV1StateActiveEventUrl().empty());
    Register(&controller::Service::V1StateEventRegister, "10.0.0.1", "http://127.0.0.1:9/a");
    Register(&controller::Service::V1StateEventRegister, "10.0.0.1", "http://127.0.0.1:9/b");
    // One address holds one URL per kind, so "/b" has taken the place of "/a".
    EXPECT_EQ(svc_.GetV1StateActiveEventUrl(), std::vector<std::string>{"http://127.0.0.1:9/b"});
}

}  // namespace
