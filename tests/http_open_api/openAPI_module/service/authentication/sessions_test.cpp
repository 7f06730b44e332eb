// The session table: ten slots keyed by the peer address, logout, the end of
// every session, and the legacy state subscriptions.
#include <algorithm>
#include <ctime>

#include "tests/http_open_api/openAPI_module/service/authentication/auth_fixture.h"

namespace authtest {
namespace {

using OapiSessions = AuthFixture;

std::string ip(int i)
{
    return "10.0.0." + std::to_string(i + 1);
}

TEST_F(OapiSessions, TenSlotsThenRefusedEvenForAKnownAddress)
{
    std::string tokens[10];
    for (int i = 0; i < 10; i++) ASSERT_EQ(AccountLogin(ip(i), &tokens[i]), 0);
    std::string token = "x";
    EXPECT_EQ(AccountLogin(ip(10), &token), -1);
    EXPECT_EQ(token, "");
    // This address holds slot 3, yet a full table refuses it instead of replacing its token.
    // Replacement, as tested further down, needs a table that is not full.
    EXPECT_EQ(AccountLogin(ip(3)), -1);
    // Slots fill in login order, and the two refused logins have left all ten tokens as they were.
    EXPECT_EQ(svc_->GetActiveToken(), std::vector<std::string>(tokens, tokens + 10));
}

TEST_F(OapiSessions, FreedSlotIsTakenByTheNextNewAddress)
{
    std::string t0, t1, t2, t3;
    ASSERT_EQ(AccountLogin(ip(0), &t0), 0);
    ASSERT_EQ(AccountLogin(ip(1), &t1), 0);
    ASSERT_EQ(AccountLogin(ip(2), &t2), 0);
    // Opens a gap at slot 0 while 1 and 2 stay in use. The next address must land in the gap and
    // not in slot 3, and the other tokens must not move down.
    EXPECT_EQ(svc_->Logout(ip(0), kAccount), 0);
    ASSERT_EQ(AccountLogin(ip(3), &t3), 0);
    std::vector<std::string> active = svc_->GetActiveToken();
    EXPECT_EQ(active[0], t3);
    EXPECT_EQ(active[1], t1);
    EXPECT_EQ(active[2], t2);
    EXPECT_EQ(active[3], "");
}

TEST_F(OapiSessions, SecondLoginFromAnAddressReplacesItsToken)
{
    std::string first, second;
    ASSERT_EQ(AccountLogin(ip(0), &first), 0);
    ASSERT_EQ(AccountLogin(ip(0), &second), 0);
    // Both logins may fall in the same second, so the difference has to come from the random
    // session id and not from iat.
    EXPECT_NE(first, second);
    std::vector<std::string> active = svc_->GetActiveToken();
    EXPECT_EQ(std::count(active.begin(), active.end(), first), 0);
    EXPECT_EQ(active[0], second);
    // Still one slot in use: nine more addresses fit.
    for (int i = 1; i < 10; i++) EXPECT_EQ(AccountLogin(ip(i)), 0) << i;
}

TEST_F(OapiSessions, LogoutOfOneSessionLeavesTheOtherSessionOfTheSameSecond)
{
    // Two sessions of one user opened within one second (retried in the rare
    // case the clock ticked between them).
    std::string t0, t1;
    // At most five tries. A repeat logs the same two addresses in again, which replaces their
    // tokens without using more slots, so t0 and t1 are the live ones after the loop.
    for (int i = 0; i < 5; i++) {
        const time_t before = time(nullptr);
        ASSERT_EQ(AccountLogin(ip(0), &t0), 0);
        ASSERT_EQ(AccountLogin(ip(1), &t1), 0);
        // An unchanged clock before and after proves that both logins fell in one second.
        if (time(nullptr) == before) break;
    }
    EXPECT_NE(t0, t1);
    EXPECT_EQ(svc_->Logout(ip(0), kAccount), 0);
    std::vector<std::string> active = svc_->GetActiveToken();
    EXPECT_EQ(std::count(active.begin(), active.end(), t0), 0);
    EXPECT_EQ(std::count(active.begin(), active.end(), t1), 1);
}

TEST_F(OapiSessions, LogoutNeedsAKnownUserAndEndsTheCallersSlot)
{
    std::string token;
    ASSERT_EQ(AccountLogin(ip(0)), 0);
    // A signature login takes any user name, which gives the table a second user beside the one
    // account.
    ASSERT_EQ(svc_->Login(ip(1), "other", kSignature, "1700000000", "client-7", &token), 0);
    EXPECT_EQ(svc_->Logout(ip(0), "nobody"), -3);
    EXPECT_EQ(svc_->Logout(ip(0), ""), -3);
    // The user is known here, but this address has no slot, so the logout is refused.
    EXPECT_EQ(svc_->Logout(ip(5), kAccount), -3);
    // A user of another slot is enough; the caller's slot ends.
    EXPECT_EQ(svc_->Logout(ip(0), "other"), 0);
    std::vector<std::string> active = svc_->GetActiveToken();
    EXPECT_EQ(active[0], "");
    EXPECT_NE(active[1], "");
    // "other" is still logged in from ip(1); the refusal comes from ip(0) having no slot any more.
    EXPECT_EQ(svc_->Logout(ip(0), "other"), -3);
}

TEST_F(OapiSessions, EndSessionsKeepsSubscriptions)
{
    std::string stored;
    ASSERT_EQ(AccountLogin(ip(0)), 0);
    ASSERT_EQ(svc_->StateEventRegister(ip(0), "http://127.0.0.1:9/a", &stored), 0);
    svc_->EndSessions();
    // The token list keeps its length of ten and shows free slots as empty strings, while the URL
    // list below holds registered entries only.
    EXPECT_EQ(svc_->GetActiveToken(), std::vector<std::string>(10));
    EXPECT_EQ(svc_->GetActiveEventUrl(), std::vector<std::string>{"http://127.0.0.1:9/a"});
    // All ten logins fit, so the ended session has really given its slot back.
    for (int i = 0; i < 10; i++) EXPECT_EQ(AccountLogin(ip(i)), 0) << i;
}

TEST_F(OapiSessions, StateSubscriptionOnePerAddressHttpOnly)
{
    std::string stored;
    EXPECT_EQ(svc_->StateEventRegister(ip(0), "http://127.0.0.1:9/a", &stored), 0);
    EXPECT_EQ(stored, "http://127.0.0.1:9/a");
    // The scheme is matched without regard to case, but the URL is stored as written. It replaces
    // "/a", since the address is the same.
    EXPECT_EQ(svc_->StateEventRegister(ip(0), "HTTPS://127.0.0.1:9/b", &stored), 0);
    for (const char* bad :
         {"file:///etc/passwd", "", "ftp://127.0.0.1/", "http://", "http:// 127.0.0.1/", "gopher://x"}) {
        // These come from a second address, so a URL stored by mistake would show up as an extra
        // entry in the list below.
        EXPECT_EQ(svc_->StateEventRegister(ip(1), bad, &stored), -4) << bad;
        // A refusal also clears stored, which still held the accepted URL before the first round.
        EXPECT_EQ(stored, "") << bad;
    }
    EXPECT_EQ(svc_->GetActiveEventUrl(), std::vector<std::string>{"HTTPS://127.0.0.1:9/b"});
    // Unregistering an address without a subscription succeeds as well.
    EXPECT_EQ(svc_->StateEventUnRegister(ip(1)), 0);
    EXPECT_EQ(svc_->StateEventUnRegister(ip(0)), 0);
    EXPECT_TRUE(svc_->GetActiveEventUrl().empty());
}

}  // namespace
}  // namespace authtest
