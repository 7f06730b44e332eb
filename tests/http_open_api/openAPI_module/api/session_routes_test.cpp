// Login, logout and the event subscription routes over loopback, with the
// real authentication service and the controller's subscription tables.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "platform/sys/sys.h"

namespace {

// The account of the fixture: device "KV12345678", salt "fixture-salt",
// password "s3cr3t-pass".
struct TestController : controller::Service {
    manager::OpenApiAccountInfo GetOpenApiAccountInfo() override
    {
        // The third value is the stored digest, not the password. It belongs to the device, salt
        // and password named above, so changing one of them, or the salt in the secrets file,
        // needs a new digest.
        return {"KV12345678", "teacher", "56346abbd2e2f323041e0daa69b3dd52", 0};
    }
};

// The upper-case USERNAME is deliberate: member names match in any case, and other requests here
// spell it in lower case.
const char kLogin[] = R"({"data":{"USERNAME":"teacher","password":"s3cr3t-pass"}})";
// The text for a refused token has a space after "Token"; a logout without a session answers the
// same status with no space.
const char kIllegal[] = "{\"status\":-3,\"message\":\"Token 非法\"}";
const char kOk[] = "{\"status\":0,\"message\":\"操作成功\"}";

// One server runs for the whole suite on real services; only the account comes from the fixture.
// Sessions and subscriptions live in those services, not in this class, so tests see their effect
// through answers and list sizes.
class OapiSessionRoutes : public ::testing::Test {
   protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name into its argument, so this must be an array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/oapi_routes_XXXXXX";
        root_ = mkdtemp(tmpl);
        std::string cfg = root_ + "/opt/smp86xx/config";
        ASSERT_EQ(system(("mkdir -p " + cfg).c_str()), 0);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its mode is set and the secrets are read.
        std::ofstream(cfg + "/secrets") << "openapi_account_salt=fixture-salt\nopenapi_sign_prefix=KVPFX\n";
        chmod((cfg + "/secrets").c_str(), 0600);
        // The root has to be set and the file written before secret_reload(), or the fixture's
        // salt would not be found and the login could not match the digest.
        setenv("BOARD_ROOT", root_.c_str(), 1);
        secret_reload();
        manager::ClearServices();
        // Comes after ClearServices(), which would otherwise undo its registration; only the
        // controller is registered by hand.
        authentication::Initialize();
        manager::RegisterSrvController(&ctrl_);
        server_ = new api::ApiServer();
        port_ = server_->Bind("127.0.0.1", 0);
        thread_ = std::thread([] { server_->Serve(); });
    }
    static void TearDownTestSuite()
    {
        // The server is stopped and joined before the services are cleared and the files removed,
        // so no request runs into a half-removed setup.
        server_->Stop();
        thread_.join();
        delete server_;
        manager::ClearServices();
        ASSERT_EQ(system(("rm -rf " + root_).c_str()), 0);
        secret_reload();
    }
    // Runs after each test, whereas Initialize() ran once for the suite: later tests still log in
    // through the same service.
    void TearDown() override { authentication::Finalize(); }

    httplib::Result post(const std::string& path, const std::string& body, const std::string& token = "",
                         const httplib::Headers& extra = {})
    {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(5);
        httplib::Headers h = extra;
        // An empty token means no Authorization header at all, which is how the tests send a
        // request without login.
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return c.Post(path.c_str(), h, body, "application/json");
    }
    // A request from the given loopback source address (sessions are kept
    // per peer address).
    httplib::Result post_from(const std::string& source, const std::string& path, const std::string& body,
                              const std::string& token = "")
    {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(5);
        c.set_socket_options([source](socket_t s) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, source.c_str(), &a.sin_addr);
            bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        });
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        return c.Post(path.c_str(), h, body, "application/json");
    }
    // Logs in from the given address and returns the token, or an empty string if no answer or no
    // token came; callers check for that.
    std::string login(const std::string& source = "127.0.0.1")
    {
        auto r = post_from(source, "/openapi/system/login", kLogin);
        if (!r) return "";
        auto j = nlohmann::json::parse(r->body);
        EXPECT_EQ(j["status"], 0) << r->body;
        return j["data"].value("token", "");
    }

    static std::string root_;
    static TestController ctrl_;
    static api::ApiServer* server_;
    static int port_;
    static std::thread thread_;
};

std::string OapiSessionRoutes::root_;
TestController OapiSessionRoutes::ctrl_;
api::ApiServer* OapiSessionRoutes::server_;
int OapiSessionRoutes::port_;
std::thread OapiSessionRoutes::thread_;

TEST_F(OapiSessionRoutes, LoginGivesATokenThatGetStatusTakes)
{
    std::string token = login();
    ASSERT_FALSE(token.empty());
    auto r = post("/openapi/controller/get-status", "", token);
    ASSERT_TRUE(r);
    // Only the start is compared, as the rest of the data isn't part of this test.
    EXPECT_EQ(r->body.find("{\"status\":0,\"message\":\"操作成功\",\"data\":{\"systemState\":0"), 0u) << r->body;

    r = post("/openapi/system/login", R"({"data":{"username":"teacher","password":"wrong"}})");
    ASSERT_TRUE(r);
    // Wrong credentials answer with an empty data object, whereas the request without data below
    // gets the same status and no data member.
    EXPECT_EQ(r->body, "{\"status\":-4,\"message\":\"参数错误\",\"data\":{}}");
    r = post("/openapi/system/login", R"({"data":null})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{\"status\":-4,\"message\":\"参数错误\"}");
}

TEST_F(OapiSessionRoutes, NewLoginAndLogoutRetireTokens)
{
    std::string first = login();
    std::string second = login();
    // The two logins can fall into the same second, so the tokens must differ by more than their
    // time of issue.
    ASSERT_NE(first, second);
    // The second login came from the same address and so replaced the first session. Its token is
    // refused with HTTP 401, not just with a status in the envelope.
    auto r = post("/openapi/controller/get-status", "", first);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->body, kIllegal);

    // Sent without a token: logout finds the session by other means and still retires the second
    // token.
    r = post("/openapi/system/logout", R"({"data":{"username":"teacher"}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, kOk);
    r = post("/openapi/controller/get-status", "", second);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    // The session is gone by now, so a repeated logout is an error and not a silent success.
    r = post("/openapi/system/logout", R"({"data":{"username":"teacher"}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "{\"status\":-3,\"message\":\"Token非法\"}");
}

TEST_F(OapiSessionRoutes, LogoutRefusesItsTokenWhileASessionOfTheSameSecondLives)
{
    // Two peers log in as one user within one second (retried in the rare
    // case the clock ticked between them).
    std::string a, b;
    // A round counts if the clock shows the same second before and after both logins. After a tick
    // both log in again, and the tokens of the last round are the ones used.
    for (int i = 0; i < 5; i++) {
        const time_t before = time(nullptr);
        a = login("127.0.0.1");
        b = login("127.0.0.2");
        if (time(nullptr) == before) break;
    }
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    auto r = post_from("127.0.0.1", "/openapi/system/logout", R"({"data":{"username":"teacher"}})", a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, kOk);
    r = post_from("127.0.0.1", "/openapi/controller/get-status", "", a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->body, kIllegal);
    // The other peer's session has the same user and the same second, so this fails if logout
    // retires tokens by those two alone.
    r = post_from("127.0.0.2", "/openapi/controller/get-status", "", b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.find("{\"status\":0,"), 0u) << r->body;
}

TEST_F(OapiSessionRoutes, SubscriptionRoutes)
{
    std::string token = login();
    // The order matters: index 0 is the older list held by authentication, 1 to 4 are the
    // controller's lists, and lists() gives its sizes in the same order.
    struct Case {
        const char *reg, *unreg;
    } cases[] = {
        {"/openapi/system/state-event-register", "/openapi/system/state-event-unregister"},
        {"/openapi/v1/controller/state-event-register", "/openapi/v1/controller/state-event-unregister"},
        {"/openapi/v1/controller/config-event-register", "/openapi/v1/controller/config-event-unregister"},
        {"/openapi/v1/controller/notify-event-register", "/openapi/v1/controller/notify-event-unregister"},
        {"/openapi/v3/system/notify-data-register", "/openapi/v3/system/notify-data-unregister"},
    };
    auto lists = [] {
        manager::IController* c = manager::GetSrvController();
        return std::vector<size_t>{manager::GetSrvAuthentication()->GetActiveEventUrl().size(),
                                   c->GetV1StateActiveEventUrl().size(), c->GetV1ConfigActiveEventUrl().size(),
                                   c->GetV1NotifyActiveEventUrl().size(), c->GetV3NotifyDataUrl().size()};
    };
    for (const auto& c : cases) {
        // Three tries per route: without a token, with a URL that isn't http, and a valid one.
        // Only the last may leave an entry, and its answer repeats the URL.
        auto r = post(c.reg, R"({"data":{"url":"http://127.0.0.1:9/e"}})");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body.find("{\"status\":10004,"), 0u) << c.reg;
        r = post(c.reg, R"({"data":{"url":"file:///etc/passwd"}})", token);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "{\"status\":-4,\"message\":\"参数错误\"}") << c.reg;
        r = post(c.reg, R"({"data":{"url":"http://127.0.0.1:9/e"}})", token);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "{\"status\":0,\"message\":\"操作成功\",\"data\":{\"url\":\"http://127.0.0.1:9/e\"}}");
    }
    // Round brackets make five elements of value 1; braces would make a list of 5 and 1. One entry
    // each also shows that the refused tries stored nothing.
    EXPECT_EQ(lists(), std::vector<size_t>(5, 1));
    // A local proxy speaks for its client: its entry is another one.
    auto r = post(cases[1].reg, R"({"data":{"url":"http://127.0.0.1:9/p"}})", token, {{"X-Forwarded-For", "10.9.9.9"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(manager::GetSrvController()->GetV1StateActiveEventUrl().size(), 2u);
    r = post(cases[1].unreg, "", token, {{"X-Forwarded-For", "10.9.9.9"}});
    ASSERT_TRUE(r);

    // Starts at 1 to leave the older subscription in place for the logout below. The body is
    // ignored, so text that isn't JSON works too.
    for (size_t i = 1; i < 5; i++) {
        r = post(cases[i].unreg, "not even json", token);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, kOk) << cases[i].unreg;
    }
    EXPECT_EQ(lists(), std::vector<size_t>({1, 0, 0, 0, 0}));
    // Logout ends the legacy subscription, also when the logout itself fails.
    r = post("/openapi/system/logout", R"({"data":{"username":"nobody"}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find("{\"status\":-3,"), 0u);
    EXPECT_EQ(lists(), std::vector<size_t>(5, 0));
}

}  // namespace
