// HS256 tokens: encoding, the bearer header, signature and time checks.
#include <gtest/gtest.h>

#include <string>

#include "http_open_api/product/common_module/utils/jwt_hs256.h"

namespace {

// Makes HS256 tokens and checks how they are encoded, verified and read from the Authorization
// header. token() signs chosen claims, and the tests hand the result to JwtVerify together with
// kKey. The time is passed in as kNow and not read from the clock, so the checks at the exact
// second give the same result on every run.
const std::string kKey = "0123456789abcde";
const time_t kNow = 1718592963;

// alg goes into the header as given, so a row can present a token that names another algorithm
// than HS256.
std::string token(const nlohmann::json& claims, const std::string& key = kKey, const char* alg = "HS256")
{
    util::Jwt t;
    t.header = {{"alg", alg}, {"typ", "JWT"}};
    t.claims = claims;
    return util::JwtEncode(t, key);
}

}  // namespace

TEST(OapiJwt, Base64Url)
{
    // The last row covers both characters that differ from plain Base64: bytes fb ff split into
    // the 6-bit values 62, 63 and 60, which are "-", "_" and "8".
    struct Case {
        std::string bytes, text;
    } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}};
    for (const auto& c : cases) {
        EXPECT_EQ(util::Base64UrlEncode(c.bytes), c.text);
        std::string back;
        EXPECT_TRUE(util::Base64UrlDecode(c.text, &back));
        EXPECT_EQ(back, c.bytes);
    }
    std::string out;
    // "Z" carries 6 bits, too few for a byte. "Zg==" has padding and "a+b/" uses the plain
    // alphabet. "Zh" would give "f" like "Zg", but its 4 spare bits are not zero; accepting it
    // would give one value two texts.
    for (const char* bad : {"Z", "Zg==", "Zh", "a+b/"}) EXPECT_FALSE(util::Base64UrlDecode(bad, &out)) << bad;
}

TEST(OapiJwt, KnownVector)
{
    // Header and claims in sorted compact form, signed with HMAC-SHA256
    // (signature checked with openssl dgst -sha256 -hmac).
    util::Jwt t;
    t.header = {{"typ", "JWT"}, {"alg", "HS256"}};
    t.claims = {{"sub", "1234567890"}, {"name", "John Doe"}, {"iat", 1516239022}};
    EXPECT_EQ(util::JwtEncode(t, "your-256-bit-secret"),
              "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpYXQiOjE1MTYyMzkwMjIsIm5hbWUiOiJKb2huIERvZSIsInN1YiI6IjEyMzQ1"
              "Njc4OTAifQ.fdOPQ05ZfRhkST2-rIWgUpbqUsVhkkNVNcuG7Ki0s-8");
}

TEST(OapiJwt, VerifyCases)
{
    // The limits are inclusive: exp and nbf equal to the present second still pass, while exp one
    // second earlier, or iat or nbf one second later, fails. A time that is not a number also
    // fails and is not skipped. The last rows have a changed signature or a number of parts other
    // than three.
    struct Case {
        std::string compact;
        bool ok;
    } cases[] = {
        {token({{"username", "u"}, {"iat", kNow}, {"exp", kNow + 60}}), true},
        {token({{"exp", kNow}}), true},
        {token({{"exp", kNow - 1}}), false},
        {token({{"iat", kNow + 1}}), false},
        {token({{"nbf", kNow + 1}}), false},
        {token({{"nbf", kNow}}), true},
        {token({{"exp", "soon"}}), false},
        {token({}, "another key 123"), false},
        {token({}, kKey, "HS384"), false},
        {token({}, kKey, "none"), false},
        {token({}) + "x", false},
        {"a.b", false},
        {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& c : cases) {
        util::Jwt t;
        std::string err;
        EXPECT_EQ(util::JwtVerify(c.compact, kKey, kNow, &t, &err), c.ok) << c.compact << " " << err;
    }
    // The verified token encodes again to its own text.
    std::string text = token({{"username", "u"}, {"iat", kNow}});
    util::Jwt t;
    // The error text is optional, so nullptr may be passed. The ASSERT keeps a token that failed
    // from being encoded below.
    ASSERT_TRUE(util::JwtVerify(text, kKey, kNow, &t, nullptr));
    // Works because the JSON members are sorted both times, so the same claims give the same bytes
    // and the same signature.
    EXPECT_EQ(util::JwtEncode(t, kKey), text);
}

TEST(OapiJwt, BearerHeader)
{
    // A token of nullptr marks a header that must be refused. The word Bearer may be in any letter
    // case, but exactly one space and one non-empty word must follow it: two spaces, a second word
    // or nothing after the space all fail.
    struct Case {
        const char* header;
        const char* token;
    } cases[] = {
        {"Bearer abc", "abc"},  {"bearer abc", "abc"},    {"BEARER abc", "abc"},
        {"Bearer", nullptr},    {"Bearer  abc", nullptr}, {"Bearer a b", nullptr},
        {"Basic abc", nullptr}, {"abc", nullptr},         {"Bearer ", nullptr},
    };
    for (const auto& c : cases) {
        std::string tok, err;
        bool ok = util::ParseBearer(c.header, &tok, &err);
        EXPECT_EQ(ok, c.token != nullptr) << c.header;
        if (ok) {
            EXPECT_EQ(tok, c.token);
        } else {
            // Every malformed header gives the same text, whatever is wrong with it.
            EXPECT_EQ(err, "Authorization header format must be Bearer {token}");
        }
    }
}
