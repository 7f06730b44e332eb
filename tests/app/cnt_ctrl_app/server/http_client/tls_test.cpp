// TLS of the request functions: only a server whose certificate the trust
// anchors sign for the address asked gets a request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "tests/sim/fake_http/fake_http.h"
#include "tests/support/temp_board_root.h"

namespace {

// Fetches one address over HTTPS from servers with different certificates and checks whether a
// request gets through. SetUp makes two certificate authorities and names only ca_ as the trust
// anchor, so other_ can sign valid but unaccepted certificates. Each test starts its own server
// and passes the port to fetch(), which clears rsp_ so that an earlier status cannot pass for a
// new one.
class HttpsClientTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        ca_ = make_test_ca(root_.path(), "school-ca");
        other_ = make_test_ca(root_.path(), "other-ca");
        HttpClientSettings s;
        s.caFile = ca_.cert;
        s.timeoutS = 20;
        HttpClientSetSettings(s);
        buf_.assign(HTTP_RSP_BUF_LEN, '\0');
    }
    int fetch(int port)
    {
        rsp_ = 0;
        std::string url = "https://127.0.0.1:" + std::to_string(port) + "/api/ai/info?x=1";
        return ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url.c_str(), nullptr, nullptr, buf_.data(), &rsp_);
    }
    TempBoardRoot root_;
    TestCert ca_, other_;
    std::vector<char> buf_;
    long rsp_ = 0;
};

TEST_F(HttpsClientTest, CertificateOfTheTrustedCaForTheAddressIsAccepted)
{
    TestCert cert = make_test_server_cert(root_.path(), ca_, "127.0.0.1", "good");
    FakeHttpServer fake(cert.cert, cert.key);
    fake.script("GET", "/api/ai/info", {200, "{\"status\":0}", {}, 0});
    int port = fake.start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    EXPECT_EQ(fetch(port), 0);
    EXPECT_EQ(rsp_, 200);
    EXPECT_STREQ(buf_.data(), "{\"status\":0}");
    EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(HttpsClientTest, OtherCaOrOtherAddressGetsNoRequest)
{
    struct Case {
        const char* name;
        const TestCert* ca;
        const char* ip;
    } cases[] = {{"another-ca", &other_, "127.0.0.1"}, {"another-address", &ca_, "127.0.0.2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCert cert = make_test_server_cert(root_.path(), *c.ca, c.ip, c.name);
        FakeHttpServer fake(cert.cert, cert.key);
        int port = fake.start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        EXPECT_EQ(fetch(port), 0);
        EXPECT_EQ(rsp_, 0);
        EXPECT_STREQ(buf_.data(), "");
        // The handshake fails before any HTTP is sent, so the log stays empty.
        EXPECT_EQ(fake.request_count(), 0u);
    }
}

}  // namespace
