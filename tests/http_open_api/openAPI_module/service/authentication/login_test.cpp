// Account and signature logins: the digests, the refusals and the token.
#include <ctime>
#include <regex>

#include "http_open_api/product/common_module/utils/jwt_hs256.h"
#include "http_open_api/product/common_module/utils/signing_key.h"
#include "tests/http_open_api/openAPI_module/service/authentication/auth_fixture.h"

namespace authtest {
namespace {

using OapiLogin = AuthFixture;

// Each row sets what the controller reports, logs in once and checks the code, the returned token
// and slot 0. With ts and id both empty the password is checked against the account digest, with
// both filled it is checked as a signature, and one without the other gives 10003.
TEST_F(OapiLogin, CodesOfEachLoginKind)
{
    struct Case {
        const char* what;
        manager::OpenApiAccountInfo account;
        // The signature rows report an empty account, so their device id can come only from here.
        // When this is empty too, the login gives 10003 although the digest fits.
        const char* baseId;
        const char *user, *password, *ts, *id;
        int64_t want;
    } cases[] = {
        {"account ok", {kDeviceId, kAccount, kSignPass, 0}, kDeviceId, kAccount, kPassword, "", "", 0},
        {"no account reported", {}, kDeviceId, kAccount, kPassword, "", "", 10003},
        {"device id only", {kDeviceId, "", kSignPass, 0}, kDeviceId, "", kPassword, "", "", 10003},
        {"user name case counts", {kDeviceId, kAccount, kSignPass, 0}, kDeviceId, "Teacher", kPassword, "", "", -4},
        {"wrong password", {kDeviceId, kAccount, kSignPass, 0}, kDeviceId, kAccount, "s3cr3t-pasS", "", "", -4},
        {"digest kind 1", {kDeviceId, kAccount, kSignPass, 1}, kDeviceId, kAccount, kPassword, "", "", -4},
        {"digest kind 1, empty digest", {kDeviceId, kAccount, "", 1}, kDeviceId, kAccount, "", "", "", -4},
        {"ts without Id", {kDeviceId, kAccount, kSignPass, 0}, kDeviceId, kAccount, kPassword, "1", "", 10003},
        {"Id without ts", {kDeviceId, kAccount, kSignPass, 0}, kDeviceId, kAccount, kPassword, "", "x", 10003},
        {"signature ok, any user", {}, kDeviceId, "anyone", kSignature, "1700000000", "client-7", 0},
        {"signature in upper case",
         {},
         kDeviceId,
         "anyone",
         "7360574A3DC9D7A89F7DE1AE9F102EAC",
         "1700000000",
         "client-7",
         -4},
        {"signature of another ts", {}, kDeviceId, "anyone", kSignature, "1700000001", "client-7", -4},
        // md5("KVPFX" "" "x" "1"): the prefix alone must not make a valid signature.
        {"signature before the device id is known",
         {},
         "",
         "anyone",
         "9f4e33cba40b580a6663752ffd60136b",
         "1",
         "x",
         10003},
    };
    for (const auto& c : cases) {
        // Frees the slot of the row before, so the check of slot 0 below speaks of this row alone.
        svc_->EndSessions();
        ctrl_.account = c.account;
        ctrl_.base.Id = c.baseId;
        std::string token;
        EXPECT_EQ(svc_->Login("10.0.0.1", c.user, c.password, c.ts, c.id, &token), c.want) << c.what;
        EXPECT_EQ(token.empty(), c.want != 0) << c.what;
        // For a refused row both sides are empty, which shows that a failed login takes no slot.
        EXPECT_EQ(svc_->GetActiveToken()[0], token) << c.what;
    }
}

TEST_F(OapiLogin, TokenIsTheSignedClaimsOfTheUser)
{
    std::string token;
    // Read before the login, so it is a lower bound for iat even if the clock ticks in between.
    time_t before = time(nullptr);
    ASSERT_EQ(AccountLogin("10.0.0.1", &token), 0);
    util::Jwt jwt;
    std::string err;
    ASSERT_TRUE(util::JwtVerify(token, util::SigningKey(), time(nullptr), &jwt, &err)) << err;
    EXPECT_EQ(jwt.claims["user"], kAccount);
    int64_t iat = jwt.claims["iat"];
    EXPECT_GE(iat, before);
    // Ten years of 365 days are 315360000 seconds, which is how 1700000000 becomes 2015360000 in
    // the pattern below.
    EXPECT_EQ(jwt.claims["exp"].get<int64_t>() - iat, 3650LL * 86400);

    // Byte for byte: header and claims compact, members sorted, no padding;
    // two tokens of one user and second differ in their session id only.
    auto parts = [](const std::string& t, std::string* header, std::string* claims) {
        // d1 is the index after the first dot. In "aa.bbb.c" it is 3: the header is the two
        // characters before the dot, the claims the three from index 3 up to the dot at 6. The
        // signature part is not decoded.
        size_t d1 = t.find('.') + 1;
        return util::Base64UrlDecode(t.substr(0, d1 - 1), header) &&
               util::Base64UrlDecode(t.substr(d1, t.find('.', d1) - d1), claims);
    };
    std::string t1 = authentication::generateToken("u", 1700000000);
    std::string t2 = authentication::generateToken("u", 1700000000);
    std::string header, claims1, claims2;
    ASSERT_TRUE(parts(t1, &header, &claims1));
    ASSERT_TRUE(parts(t2, &header, &claims2));
    EXPECT_EQ(header, "{\"alg\":\"HS256\",\"typ\":\"JWT\"}");
    // regex_match must cover the whole text, so an extra member, a space or another member order
    // fails. Only the 32 hex digits of jti may vary.
    const std::regex form(R"(\{"exp":2015360000,"iat":1700000000,"jti":"[0-9a-f]{32}","user":"u"\})");
    EXPECT_TRUE(std::regex_match(claims1, form)) << claims1;
    EXPECT_TRUE(std::regex_match(claims2, form)) << claims2;
    EXPECT_NE(claims1, claims2);
    EXPECT_EQ(t1.find('='), std::string::npos);
}

// Each half leaves one key out of the file. The login kind that needs it answers 500 while the
// other kind still works, so neither secret may be a condition for loading the other.
TEST_F(OapiLogin, MissingSecretRefusesOnlyItsKind)
{
    WriteSecrets("openapi_sign_prefix=KVPFX\n");
    LoadSecrets();
    std::string token;
    EXPECT_EQ(AccountLogin("10.0.0.1"), 500);
    // The user name is no part of the signature digest, so "u" is as good as any other.
    EXPECT_EQ(svc_->Login("10.0.0.1", "u", kSignature, "1700000000", "client-7", &token), 0);

    // The prefix loaded a moment ago is now absent from the file. The 500 below shows that a
    // reload drops the old value instead of keeping it.
    WriteSecrets("openapi_account_salt=fixture-salt\n");
    LoadSecrets();
    EXPECT_EQ(svc_->Login("10.0.0.2", "u", kSignature, "1700000000", "client-7", &token), 500);
    EXPECT_EQ(AccountLogin("10.0.0.2"), 0);
}

}  // namespace
}  // namespace authtest
