// The HTTP server over loopback: CORS, the token check, the session check,
// the envelope, unknown paths and the body cap.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/product/common_module/utils/signing_key.h"
#include "tests/http_open_api/support/null_services.h"

namespace {

// One server runs in a background thread on a loopback port for the whole suite, with its services
// taken from a registry that holds two fakes. Tests send requests through an HTTP client, or
// through a plain socket where the exact bytes matter, and compare status, headers and body. The
// session list in the fake authentication service is shared state, so a test that fills it also
// empties it.
struct FakeAuth : testsupport::NullAuth {
    std::vector<std::string> tokens;
    std::vector<std::string> GetActiveToken() override { return tokens; }
};

// The real controller service with a fixed legacy view.
struct FakeController : controller::Service {
    // The view ends up under "data" in the success answer, and the returned 0 goes with its status
    // 0.
    int64_t GetStatus(nlohmann::ordered_json* view) override
    {
        (*view)["system"] = {{"powerState", 1}};
        return 0;
    }
};

// Tokens are signed with util::SigningKey(), so a case that needs a wrong signature has to alter
// the finished text.
std::string sign(const nlohmann::json& claims)
{
    util::Jwt t;
    t.header = {{"alg", "HS256"}, {"typ", "JWT"}};
    t.claims = claims;
    return util::JwtEncode(t, util::SigningKey());
}

class OapiApi : public ::testing::Test {
   protected:
    // The fakes are registered before the server exists. Port 0 lets the system pick a free port,
    // and Bind returns the one chosen, which clients need before they can connect.
    static void SetUpTestSuite()
    {
        manager::ClearServices();
        manager::RegisterSrvAuthentication(&auth_);
        manager::RegisterSrvController(&ctrl_);
        server_ = new api::ApiServer();
        port_ = server_->Bind("127.0.0.1", 0);
        thread_ = std::thread([] { server_->Serve(); });
    }
    // Stop must come first because join waits for Serve to return. The server is deleted only once
    // its thread has ended, and the thread must be joined because destroying a joinable
    // std::thread terminates the program.
    static void TearDownTestSuite()
    {
        server_->Stop();
        thread_.join();
        delete server_;
        manager::ClearServices();
    }

    httplib::Client client()
    {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(5);
        return c;
    }
    // Each call uses a new client, so no connection is carried from one request to the next. The
    // result is false when no response arrived, which is why tests assert it before reading it.
    httplib::Result post(const std::string& path, const std::string& body, const httplib::Headers& h = {})
    {
        return client().Post(path.c_str(), h, body, "application/json");
    }

    // The whole answer to bytes written on a fresh connection.
    std::string raw_request(const std::string& bytes)
    {
        // The answer is read until the server closes, so the request should carry "Connection:
        // close"; otherwise the read ends only at the five-second timeout. A failed connect or
        // short write gives an empty string.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string got;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            timeval tv{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        }
        close(fd);
        return got;
    }

    static FakeAuth auth_;
    static FakeController ctrl_;
    static api::ApiServer* server_;
    static int port_;
    static std::thread thread_;
};

FakeAuth OapiApi::auth_;
FakeController OapiApi::ctrl_;
api::ApiServer* OapiApi::server_;
int OapiApi::port_;
std::thread OapiApi::thread_;

// In UTF-8 this is 62 bytes: 29 ASCII characters and 11 three-byte ones, which is the
// Content-Length expected in the raw answer below.
const char kExpired[] = "{\"status\":10004,\"message\":\"登录已过期，请重新登录\"}";
const char kIllegal[] = "{\"status\":-3,\"message\":\"Token 非法\"}";

}  // namespace

TEST_F(OapiApi, TokenCheckAndSessionCheck)
{
    ASSERT_GT(port_, 0);
    const time_t now = time(nullptr);
    const std::string live = sign({{"username", "u"}, {"iat", now - 5}});
    // Correctly signed but never put in the session list, so it passes the token check and fails
    // at the session check.
    const std::string other = sign({{"username", "v"}, {"iat", now - 5}});
    // The live token sits beside empty entries, and a request without a token must still be
    // refused.
    auth_.tokens = {live, "", ""};
    // The two refusals differ on the wire: the token check answers HTTP 200 with the error in the
    // body, the session check answers HTTP 401.
    struct Case {
        const char* what;
        httplib::Headers headers;
        int http;
        std::string body;
    } cases[] = {
        {"no token", {}, 200, kExpired},
        {"not bearer", {{"Authorization", "Basic " + live}}, 200, kExpired},
        {"foreign signature", {{"Authorization", "Bearer " + live.substr(0, live.size() - 2) + "AA"}}, 200, kExpired},
        {"issued in the future", {{"Authorization", "Bearer " + sign({{"iat", now + 3600}})}}, 200, kExpired},
        {"expired", {{"Authorization", "Bearer " + sign({{"exp", now - 10}})}}, 200, kExpired},
        {"valid but no session", {{"Authorization", "Bearer " + other}}, 401, kIllegal},
        {"session, lower-case scheme",
         {{"Authorization", "bearer " + live}},
         200,
         "{\"status\":0,\"message\":\"操作成功\",\"data\":{\"system\":{\"powerState\":1}}}"},
    };
    for (const auto& c : cases) {
        auto r = post("/openapi/controller/get-status", "", c.headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.http) << c.what;
        EXPECT_EQ(r->body, c.body) << c.what;
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*") << c.what;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=UTF-8") << c.what;
    }
    // The fake outlives this test, so the sessions are dropped here.
    auth_.tokens.clear();
}

TEST_F(OapiApi, ExemptPathsReachTheirHandler)
{
    for (const char* path : {"/openapi/system/login", "/openapi/system/logout"}) {
        auto r = post(path, "{\"data\":{\"username\":\"u\",\"password\":\"p\"}}");
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 200) << path;
        // The handlers' own answer, not the token check's.
        EXPECT_NE(r->body, kExpired) << path;
        // Finding the text at position 0 fixes the start of the body and leaves the message open.
        EXPECT_EQ(r->body.find("{\"status\":-1,"), 0u) << r->body;
    }
    // Exemption is by exact path.
    auto r = post("/openapi/system/login/", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(OapiApi, CorsPreflightAndOptions)
{
    // Origin together with Access-Control-Request-Method makes this a pre-flight; asking for PUT
    // is refused with 403.
    httplib::Headers put = {{"Origin", "http://x"}, {"Access-Control-Request-Method", "PUT"}};
    auto r = client().Options("/openapi/controller/get-status", put);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);

    httplib::Headers ok = {{"Origin", "http://x"},
                           {"Access-Control-Request-Method", "POST"},
                           {"Access-Control-Request-Headers", "authorization,content-type"}};
    r = client().Options("/openapi/controller/get-status", ok);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "authorization,content-type");

    // OPTIONS without a pre-flight skips the token check and ends at the session check.
    r = client().Options("/openapi/controller/get-status", httplib::Headers{});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->body, kIllegal);
}

TEST_F(OapiApi, UnknownPathsBareBodiesAndTheCap)
{
    // No token is sent, yet the answer is 404 and not the expired text, so an unknown path is not
    // reported as a login problem.
    auto r = post("/openapi/nothing-here", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    // A known path with the wrong method also gives 404, not 405.
    r = client().Get("/openapi/controller/get-status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);

    // A POST with neither Content-Length nor a chunked body has an empty body.
    EXPECT_EQ(raw_request("POST /openapi/controller/get-status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"),
              std::string("HTTP/1.1 200 OK\r\n") + "Access-Control-Allow-Origin: *\r\nConnection: close\r\n" +
                  "Content-Length: 62\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + kExpired);
    // Only the status line is compared; its text is 22 characters long.
    EXPECT_EQ(raw_request("POST /openapi/nothing-here HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                  .compare(0, 22, "HTTP/1.1 404 Not Found"),
              0);

    // The user name alone fills the cap, and the 24 characters of JSON around it push the body
    // over. The login path needs no token, so the size is what gets refused.
    r = post("/openapi/system/login", "{\"data\":{\"username\":\"" + std::string(api::kMaxBody, 'a') + "\"}}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
}
