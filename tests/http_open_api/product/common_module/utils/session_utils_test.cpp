// Helpers of the sessions and pushes: MD5 texts, secret comparison, push URLs
// and the client address behind a proxy.
#include <httplib.h>

#include <gtest/gtest.h>

#include "http_open_api/product/common_module/utils/client_ip.h"
#include "http_open_api/product/common_module/utils/md5_string.h"
#include "http_open_api/product/common_module/utils/push_url.h"
#include "http_open_api/product/common_module/utils/same_text.h"

namespace {

// Checks small text helpers against known results: the hex form of MD5, the comparison of two
// texts, the test for a push URL and the choice of the client address. The last two run through
// tables in which each row is a call of its own. No state passes between rows or tests.
TEST(OapiSessionUtils, Md5AndSameText)
{
    // RFC 1321 test suite.
    EXPECT_EQ(util::GetMd5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(util::GetMd5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(util::SameText("abc", "abc"));
    EXPECT_FALSE(util::SameText("abc", "abd"));
    // Equal up to the end of the shorter text is not enough; the lengths must match too.
    EXPECT_FALSE(util::SameText("abc", "abcd"));
    EXPECT_FALSE(util::SameText("", "a"));
}

TEST(OapiSessionUtils, PushUrls)
{
    // Only http and https pass, in any letter case, and a host must follow. A user part or a port
    // does not replace it, so "user@" and ":80" alone fail. A blank or a line break is refused
    // even after a valid host.
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://127.0.0.1:8080/events", true},
        {"HTTPS://example.test/x?y=1", true},
        {"http://user:pw@host", true},
        {"file:///etc/passwd", false},
        {"ftp://host/", false},
        {"gopher://host/", false},
        {"httpx://host/", false},
        {"http://", false},
        {"http:///path", false},
        {"http://user@/path", false},
        {"http://:80/", false},
        {"http://host/a b", false},
        {"http://host/\r\nX: y", false},
        {"", false},
        {"127.0.0.1:8080/events", false},
    };
    for (const auto& c : cases) EXPECT_EQ(util::IsPushUrl(c.url), c.ok) << c.url;
}

TEST(OapiSessionUtils, ProxyHeadersOnlyFromLoopback)
{
    // Loopback peers count in each of their forms, including an IPv4 address written as IPv6. Any
    // other peer is returned exactly as it stands, with the "::ffff:" prefix kept.
    struct Case {
        const char* peer;
        const char* want;
    } cases[] = {
        {"127.0.0.1", "10.0.0.1"},
        {"127.8.0.2", "10.0.0.1"},
        {"::1", "10.0.0.1"},
        {"::ffff:127.0.0.1", "10.0.0.1"},
        {"192.168.1.20", "192.168.1.20"},
        {"::ffff:192.168.1.20", "::ffff:192.168.1.20"},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        // Both headers are sent in every row, so the peer alone decides the result. X-Real-Ip has
        // its own value to show that X-Forwarded-For goes first.
        req.set_header("X-Forwarded-For", "10.0.0.1");
        req.set_header("X-Real-Ip", "10.0.0.3");
        req.remote_addr = c.peer;
        EXPECT_EQ(util::ClientIP(req), c.want) << c.peer;
    }
}

}  // namespace
