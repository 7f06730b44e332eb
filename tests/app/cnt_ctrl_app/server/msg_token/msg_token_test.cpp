/*
 * Checks that AssertMsgToken returns 1 for a JSON message with ver 3 whose token is the hex MD5 of
 * salt, ts and topic, joined in that order, and 0 for the deviations listed. The fixture writes
 * the salt to a secrets file under a temporary board root and then calls secret_reload(), in that
 * order, so every digest is computed with a known salt. msg() assembles the messages from raw
 * pieces, and a table changes one piece at a time against a known vector.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/cnt_ctrl_app/server/msg_token.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

const char kTopic[] = "/tarvo/device/control/2800000001/x";
const char kToken[] = "77d40503eff067e48b895bb4a236f2e9";  // salt TESTSALT12345, ts 1700000000, kTopic

class MsgToken : public testing::Test {
   protected:
    void SetUp() override
    {
        root_.write("/opt/smp86xx/config/secrets", "md5_salt=TESTSALT12345\n", 0600);
        secret_reload();
    }
    TempBoardRoot root_;
};

// An empty argument leaves its key out, which is how the missing-field cases are made. ts and ver
// are pasted in without quotes, so a caller that wants ts as a JSON string passes the quotes
// itself.
std::string msg(const std::string& ts, const std::string& token, const std::string& ver = "3")
{
    std::string m = "{\"primative\":\"GetStatus\"";
    if (!ts.empty()) m += ",\"ts\":" + ts;
    if (!token.empty()) m += ",\"token\":\"" + token + "\"";
    if (!ver.empty()) m += ",\"ver\":" + ver;
    return m + "}";
}

}  // namespace

TEST_F(MsgToken, AcceptsOnlyTheDigestOfTsAndTheExactTopicWithVersion3)
{
    struct Case {
        const char* what;
        std::string topic;
        std::string message;
        int expected;
    } cases[] = {
        {"known vector", kTopic, msg("1700000000", kToken), 1},
        {"upper-case token", kTopic, msg("1700000000", "77161B48A9D33A19E3887DA402FFDDDB"), 1},
        {"ts as a string of digits", kTopic, msg("\"1700000000\"", kToken), 1},
        {"ver 2", kTopic, msg("1700000000", kToken, "2"), 0},
        {"ver missing", kTopic, msg("1700000000", kToken, ""), 0},
        {"ts missing", kTopic, msg("", kToken), 0},
        {"token missing", kTopic, msg("1700000000", ""), 0},
        {"other ts", kTopic, msg("1700000001", kToken), 0},
        {"other sub-topic", "/tarvo/device/control/2800000001/y", msg("1700000000", kToken), 0},
        {"other device", "/tarvo/device/control/2800000002/x", msg("1700000000", kToken), 0},
        {"token one digit short", kTopic, msg("1700000000", std::string(kToken, 31)), 0},
        {"token with a tail", kTopic, msg("1700000000", std::string(kToken) + "0"), 0},
        {"not JSON", kTopic, "ts=1700000000", 0},
        {"JSON array", kTopic, "[1700000000]", 0},
    };
    for (const auto& c : cases) {
        // The check has to stay silent for accepted and rejected messages alike, so the captured
        // output is compared with empty text in each case.
        testing::internal::CaptureStdout();
        EXPECT_EQ(AssertMsgToken(c.topic.c_str(), c.message.c_str()), c.expected) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
    }
    EXPECT_EQ(AssertMsgToken(nullptr, msg("1700000000", kToken).c_str()), 0);
    EXPECT_EQ(AssertMsgToken(kTopic, nullptr), 0);
}

TEST_F(MsgToken, NegativeTsIsSignedWithItsMinusSign)
{
    // md5("TESTSALT12345" "-5" "/a")
    EXPECT_EQ(AssertMsgToken("/a", msg("-5", "fda5b444d1e540fb3e7a735f330cccf1").c_str()), 1);
}
