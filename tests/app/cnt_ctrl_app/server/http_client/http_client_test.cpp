// The request functions against the scripted fake server on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/server/http_client.h"
#include "tests/sim/fake_http/fake_http.h"
#include "tests/support/temp_board_root.h"

namespace {

// Runs the request functions over a real socket and checks both ends: what the caller gets in buf_
// and rsp_, and what the fake server logged. A test scripts an answer, calls with an address from
// url(), then reads fake_.requests(). url() is built from port_, so the server has to be started
// first. gtest builds a new fixture object for each test, but the client settings live outside it
// and are reset by hand. The write_data and HttpUrlEncode tests at the end need no server.
class HttpClientTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // Port 0 leaves the choice of a free port to the system. If the ASSERT below fails, gtest
        // skips the test body.
        port_ = fake_.start("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        // SilentServerEndsAtTheOverallTimeOut leaves a one-second limit behind; without this reset
        // a later test would inherit it.
        HttpClientSetSettings(HttpClientSettings{});
        buf_.assign(HTTP_RSP_BUF_LEN, '\0');
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    TempBoardRoot root_;
    FakeHttpServer fake_;
    int port_ = 0;
    std::vector<char> buf_;
    long rsp_ = 0;
};

// The answer is scripted for the path alone while the log keeps the whole target, so /api/x?a=1 is
// answered by the script for /api/x.
TEST_F(HttpClientTest, PostJsonCarriesContentTypeExtraHeaderAndBody)
{
    fake_.script("POST", "/api/x", {200, "{\"status\":0}", {}, 0});
    ASSERT_EQ(ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url("/api/x?a=1").c_str(), "{\"k\":1}",
                             "App-Key: abc", buf_.data(), &rsp_),
              0);
    EXPECT_EQ(rsp_, 200);
    EXPECT_STREQ(buf_.data(), "{\"status\":0}");
    auto log = fake_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].target, "/api/x?a=1");
    EXPECT_EQ(log[0].header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(log[0].header("App-Key"), "abc");
    EXPECT_EQ(log[0].body, "{\"k\":1}");
}

TEST_F(HttpClientTest, FormGetAndDeleteMethods)
{
    fake_.fallback({200, "ok", {}, 0});
    EXPECT_EQ(ExecCurlAction(eHTTP_CONTENT_TYPE_FORM_DATA, eHTTP_ACT_TYPE_POST, url("/f").c_str(), "a=1&b=2", nullptr,
                             buf_.data(), &rsp_),
              0);
    // The text given to a GET must not reach the wire; log[1].body is expected to be empty.
    EXPECT_EQ(ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_GET, url("/g").c_str(), "ignored", nullptr,
                             buf_.data(), &rsp_),
              0);
    // A DELETE carries no body even when one is given.
    EXPECT_EQ(ExecCurlAction(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_DELETE, url("/d?face_id=1").c_str(), "{\"x\":1}",
                             nullptr, buf_.data(), &rsp_),
              0);
    auto log = fake_.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].body, "a=1&b=2");
    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].body, "");
    EXPECT_EQ(log[2].method, "DELETE");
    EXPECT_EQ(log[2].target, "/d?face_id=1");
    EXPECT_EQ(log[2].body, "");
}

// A refusal returns -1 with nothing logged by the server. A line break inside a header or cookie
// text would start a further header line on the wire, so CR LF and a lone LF are both refused.
TEST_F(HttpClientTest, MissingArgumentsAndCrLfAreRefusedWithNothingSent)
{
    char cookies[HTTP_COOKIE_BUF_LEN] = {};
    // A null body is refused for this POST, whereas ExecCurlActionCookies accepts one and sends an
    // empty body, as the cookie test shows.
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_POST, url("/p").c_str(), nullptr, nullptr, buf_.data(), &rsp_), -1);
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, nullptr, nullptr, nullptr, buf_.data(), &rsp_), -1);
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url("/p").c_str(), nullptr, nullptr, nullptr, &rsp_), -1);
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url("/p").c_str(), nullptr, "X-A: 1\r\nX-B: 2", buf_.data(), &rsp_),
              -1);
    EXPECT_EQ(ExecCurlActionCookies(0, eHTTP_ACT_TYPE_GET, url("/p").c_str(), nullptr, "X-A: 1\n", buf_.data(), &rsp_,
                                    nullptr, cookies),
              -1);
    EXPECT_EQ(ExecCurlActionCookies(0, eHTTP_ACT_TYPE_GET, url("/p").c_str(), nullptr, nullptr, buf_.data(), &rsp_,
                                    "SessionID=1;\r\nX: y", cookies),
              -1);
    EXPECT_EQ(
        ExecCurlActionCookies(0, eHTTP_ACT_TYPE_GET, nullptr, nullptr, nullptr, buf_.data(), &rsp_, nullptr, cookies),
        -1);
    HttpFormFields form{{"a", "1"}};
    EXPECT_EQ(ExecKsFormatCurlAction(eHTTP_ACT_TYPE_POST, url("/m").c_str(), nullptr, buf_.data(), &rsp_), -1);
    EXPECT_EQ(ExecKsFormatCurlAction(eHTTP_ACT_TYPE_POST, url("/m").c_str(), &form, buf_.data(), nullptr), -1);
    EXPECT_EQ(fake_.request_count(), 0u);
    EXPECT_EQ(rsp_, 0);
}

TEST_F(HttpClientTest, CookiesSentAndBothReceivedCookiesOnTheirOwnLines)
{
    fake_.script("POST", "/login", {200, "{}", {{"Set-Cookie", "SessionID=abc; Path=/"}, {"Set-Cookie", "k2=v2"}}, 0});
    char cookies[HTTP_COOKIE_BUF_LEN] = {};
    std::vector<char> small(HTTP_SMALL_RSP_BUF_LEN, '\0');
    // A POST without a body is sent here, empty.
    ASSERT_EQ(ExecCurlActionCookies(eHTTP_CONTENT_TYPE_JSON, eHTTP_ACT_TYPE_POST, url("/login").c_str(), nullptr,
                                    nullptr, small.data(), &rsp_, "SessionID=old;", cookies),
              0);
    EXPECT_EQ(rsp_, 200);
    auto log = fake_.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "");
    EXPECT_EQ(log[0].header("Cookie"), "SessionID=old;");
    std::string text(cookies);
    // Two cookies give one line break: it separates the lines and does not end the last one. The
    // split below depends on that.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    std::string first = text.substr(0, text.find('\n')), second = text.substr(text.find('\n') + 1);
    // This is curl's cookie-file layout, tab separated: domain, subdomain flag, path, secure flag,
    // expiry, name, value. Expiry 0 marks a session cookie.
    EXPECT_EQ(first, "127.0.0.1\tFALSE\t/\tFALSE\t0\tSessionID\tabc");
    // k2 came without a Path, so the default is taken from the request path: /login gives /.
    EXPECT_EQ(second, "127.0.0.1\tFALSE\t/\tFALSE\t0\tk2\tv2");
}

TEST_F(HttpClientTest, MultipartFieldsArriveAsFormParts)
{
    fake_.script("POST", "/facepp/v3/detect", {200, "{\"faces\":[]}", {}, 0});
    // URL encoding would change the plus, slash and equals sign; multipart parts carry them as
    // they are.
    HttpFormFields form{{"api_key", "ak"}, {"api_secret", "s+k/1="}, {"image_base64", "QUJD"}};
    ASSERT_EQ(ExecKsFormatCurlAction(eHTTP_ACT_TYPE_POST, url("/facepp/v3/detect").c_str(), &form, buf_.data(), &rsp_),
              0);
    EXPECT_EQ(rsp_, 200);
    auto log = fake_.requests();
    ASSERT_EQ(log.size(), 1u);
    // rfind from position 0 is a starts-with test. The boundary after the prefix is generated, so
    // it is not compared.
    EXPECT_EQ(log[0].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(log[0].form, (std::map<std::string, std::string>{
                               {"api_key", "ak"}, {"api_secret", "s+k/1="}, {"image_base64", "QUJD"}}));
}

// A return of 0 does not mean that an answer came. A refused connection gives 0 too, and the
// status left at 0 is what tells the caller.
TEST_F(HttpClientTest, UnreachableHostLeavesStatusZero)
{
    fake_.stop();
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url("/x").c_str(), nullptr, nullptr, buf_.data(), &rsp_), 0);
    EXPECT_EQ(rsp_, 0);
    EXPECT_STREQ(buf_.data(), "");
}

TEST_F(HttpClientTest, OversizedAnswerKeepsWhatFitsTerminated)
{
    // The answer overflows only while HTTP_SMALL_RSP_BUF_LEN is 600 or less; a larger constant
    // needs a longer body here.
    fake_.script("GET", "/big", {200, std::string(600, 'a'), {}, 0});
    // The extra last byte is a guard: it lies just past the length passed to the call and must
    // still be Z afterwards.
    std::vector<char> small(HTTP_SMALL_RSP_BUF_LEN + 1, 'Z');
    std::fill(small.begin(), small.begin() + HTTP_SMALL_RSP_BUF_LEN, '\0');
    ASSERT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url("/big").c_str(), nullptr, nullptr, small.data(), &rsp_,
                             HTTP_SMALL_RSP_BUF_LEN),
              0);
    EXPECT_EQ(rsp_, 200);
    // Strictly less, because the terminator needs a byte too. Neither the return of 0 nor the
    // status 200 shows that the text was cut.
    EXPECT_LT(strlen(small.data()), HTTP_SMALL_RSP_BUF_LEN);
    EXPECT_EQ(small[HTTP_SMALL_RSP_BUF_LEN], 'Z');
}

TEST_F(HttpClientTest, SilentServerEndsAtTheOverallTimeOut)
{
    HttpClientSettings s;
    s.timeoutS = 1;
    HttpClientSetSettings(s);
    // The answer is held back far beyond the one-second limit, so the call ends with the same
    // result as an unreachable host.
    fake_.script("GET", "/slow", {200, "late", {}, 120000});
    EXPECT_EQ(ExecCurlAction(0, eHTTP_ACT_TYPE_GET, url("/slow").c_str(), nullptr, nullptr, buf_.data(), &rsp_), 0);
    EXPECT_EQ(rsp_, 0);
    EXPECT_STREQ(buf_.data(), "");
}

// write_data: appends by length, stops for good after a chunk that does not
// fit, keeps a zero byte inside an answer from misplacing later text.
TEST(WriteData, AppendsByLengthAndStopsAfterTheFirstChunkThatDoesNotFit)
{
    // Ten bytes: 5 and then 3 are stored, which leaves 2, too few for the 7 of the next chunk.
    std::vector<char> buf(10, '\0');
    HttpRspSink sink{buf.data(), buf.size(), 0, false};
    EXPECT_EQ(write_data(const_cast<char*>("ab\0cd"), 1, 5, &sink), 5u);
    EXPECT_EQ(sink.len, 5u);
    // Size and count are swapped compared with the call above; their product is what counts.
    EXPECT_EQ(write_data(const_cast<char*>("xyz"), 3, 1, &sink), 3u);
    EXPECT_EQ(std::string(buf.data(), 8), std::string("ab\0cdxyz", 8));
    // The full length is returned although nothing is stored, since libcurl takes a smaller count
    // as a write error and aborts the transfer.
    EXPECT_EQ(write_data(const_cast<char*>("toolong"), 1, 7, &sink), 7u);
    // One byte would still fit, but storing it after a dropped chunk would leave text with a hole
    // in it.
    EXPECT_EQ(write_data(const_cast<char*>("q"), 1, 1, &sink), 1u);
    EXPECT_EQ(sink.len, 8u);
    EXPECT_EQ(buf[8], '\0');
    EXPECT_EQ(buf[9], '\0');
}

TEST(WriteData, HalfAMillionOneByteChunksFillTheBuffer)
{
    std::vector<char> buf(HTTP_RSP_BUF_LEN, '\0');
    HttpRspSink sink{buf.data(), buf.size(), 0, false};
    char c = 'x';
    // An append that searched for the end of the text each time would step over about 120 billion
    // bytes in this loop; keeping sink.len avoids that.
    for (int i = 0; i < 490000; ++i) write_data(&c, 1, 1, &sink);
    EXPECT_EQ(sink.len, 490000u);
    EXPECT_EQ(strlen(buf.data()), 490000u);
}

TEST(HttpUrlEncode, ReservedBytesAreEscaped)
{
    EXPECT_EQ(HttpUrlEncode("s+k/1="), "s%2Bk%2F1%3D");
    // A space becomes %20 and not a plus, and the unreserved marks - _ . ~ stay as they are.
    EXPECT_EQ(HttpUrlEncode("a-b_c.d~e f&g?h#"), "a-b_c.d~e%20f%26g%3Fh%23");
}

}  // namespace
