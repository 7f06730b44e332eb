// The web auto-login token over MQTT on the real controller: a signed
// "ApplyToken" is answered with "ApplyTokenResult", whose token is the salted
// digest of its own time stamp and the web-login key; without the key the
// controller answers nothing.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "tests/e2e/mqtt/controller_room.h"
#include "tests/support/wait_until.h"

namespace {

// Both fixtures start the controller with a secrets file that differs only in the web-login key
// line, then each test waits for the status, settles and publishes the same command. The positive
// test rebuilds the digest from the time stamp inside the answer, so it needs no clock of its own.
// The negative test waits for the controller's printed message before it listens for silence.
const char kSalt[] = "TESTSALT12345";
const char kKey[] = "0123456789abcdefghijkl";

// Each digest byte becomes two lower-case digits, high nibble first, so 0x3A gives "3a" and the 16
// MD5 bytes give 32 characters.
std::string md5_hex(const std::string& text)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

class WebLoginE2e : public ControllerRoom {
   protected:
    virtual bool with_key() const { return true; }
    void prepare_room() override
    {
        // Without the key the whole line is left out, not written with an empty value.
        root_.write("/opt/smp86xx/config/secrets",
                    std::string("md5_salt=") + kSalt + "\nmqtt_user=" + kBrokerUser + "\nmqtt_password=" +
                        kBrokerPassword + "\n" + (with_key() ? std::string("web_login_key=") + kKey + "\n" : ""),
                    0600);
    }
};

class WebLoginWithoutKeyE2e : public WebLoginE2e {
   protected:
    bool with_key() const override { return false; }
};

}  // namespace

TEST_F(WebLoginE2e, ApplyTokenIsAnsweredWithTheTokenOfItsTime)
{
    ASSERT_TRUE(wait_status(nullptr));
    settle();
    ASSERT_TRUE(publish(kCtrlTopic, command("ApplyToken", token(kCtrlTopic))));
    std::string answer;
    ASSERT_TRUE(wait_for(kReportTopic, "ApplyTokenResult", kWaitLimit.count(), &answer));
    json_object* o = json_tokener_parse(answer.c_str());
    ASSERT_NE(o, nullptr) << answer;
    json_object* ts = nullptr;
    json_object* tok = nullptr;
    // Both values are borrowed from o, so they must be read before o is released.
    ASSERT_TRUE(json_object_object_get_ex(o, "ts", &ts) && json_object_object_get_ex(o, "pToken", &tok)) << answer;
    const std::string tsText = std::to_string(json_object_get_int64(ts));
    // The order is salt, decimal time stamp, key: a ts of 1700000000 hashes
    // "TESTSALT123451700000000" followed by the key.
    EXPECT_EQ(json_object_get_string(tok), md5_hex(kSalt + tsText + kKey)) << answer;
    json_object_put(o);
    // The token is never in the controller's output.
    const std::string printed = root_.read("/controller.out");
    EXPECT_EQ(printed.find(md5_hex(kSalt + tsText + kKey)), std::string::npos);
}

TEST_F(WebLoginWithoutKeyE2e, NothingIsPublished)
{
    ASSERT_TRUE(wait_status(nullptr));
    settle();
    ASSERT_TRUE(publish(kCtrlTopic, command("ApplyToken", token(kCtrlTopic))));
    // This message shows the command was handled, so the silence checked next is not just a slow
    // controller.
    ASSERT_TRUE(wait_until(
        [this] { return root_.read("/controller.out").find("web_login_key is missing") != std::string::npos; }));
    for (const std::string& m : heard(1000)) EXPECT_EQ(m.find("ApplyTokenResult"), std::string::npos) << m;
}
