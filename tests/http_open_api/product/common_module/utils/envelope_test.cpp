// The answer envelope byte for byte, the result-code table and the client
// address rule.
#include <httplib.h>

#include <gtest/gtest.h>

#include "http_open_api/product/common_module/utils/client_ip.h"
#include "http_open_api/product/common_module/utils/types.h"

// Checks the JSON text of answers, the table of result codes and the choice of the client address.
// Answers are compared byte for byte, so the order of members, the escapes and a member that is
// left out count as much as the values. The tests share no state and can run in any order.
TEST(OapiEnvelope, Golden)
{
    EXPECT_EQ(types::ResponseOf(10004), "{\"status\":10004,\"message\":\"登录已过期，请重新登录\"}");
    EXPECT_EQ(types::ResponseOf(0), "{\"status\":0,\"message\":\"操作成功\"}");
    EXPECT_EQ(types::ResponseOf(-4), "{\"status\":-4,\"message\":\"参数错误\"}");
    // A code without a row has no message.
    EXPECT_EQ(types::ResponseOf(7), "{\"status\":7}");
    // The text given here is used in place of the table's text for -3, which has no space after
    // "Token".
    EXPECT_EQ(types::ResponseData(-3, "Token 非法"), "{\"status\":-3,\"message\":\"Token 非法\"}");
    // Members of data keep their order; <, > and & are escaped in texts.
    nlohmann::ordered_json data;
    data["zeta"] = "<a&b>";
    data["alpha"] = 1;
    // The three bytes are U+2028, a line separator, which must come out as an escape.
    data["line"] = "x\xE2\x80\xA8y";
    EXPECT_EQ(types::ResponseOf(0, &data),
              "{\"status\":0,\"message\":\"操作成功\",\"data\":{\"zeta\":\"\\u003ca\\u0026b\\u003e\",\"alpha\":1,"
              "\"line\":\"x\\u2028y\"}}");
    // An empty object still gives a data member; only a call without data leaves it out.
    nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    EXPECT_EQ(types::ResponseOf(-1, &empty), "{\"status\":-1,\"message\":\"操作失败\",\"data\":{}}");
}

TEST(OapiEnvelope, CodeTable)
{
    EXPECT_EQ(types::ErrorMessages.size(), 15u);
    EXPECT_EQ(types::MessageOf(403), "权限不足，禁止此操作");
    EXPECT_EQ(types::MessageOf(10006), "新密码不能与原密码相同");
    EXPECT_EQ(types::MessageOf(-3), "Token非法");
    for (const auto& row : types::ErrorMessages) EXPECT_TRUE(row.second.en.empty());
}

TEST(OapiClientIp, HeadersThenPeer)
{
    // nullptr means that the header is not sent, "" that it is sent empty. The first entry of
    // X-Forwarded-For is used with its blanks cut off. If that entry is blank, the next one is not
    // tried and X-Real-Ip decides, as the second row shows.
    struct Case {
        const char* fwd;
        const char* real;
        const char* peer;
        const char* want;
    } cases[] = {
        {" 10.0.0.1 , 10.0.0.2", "10.0.0.3", "127.0.0.1", "10.0.0.1"},
        {" ,10.0.0.2", " 10.0.0.3 ", "127.0.0.1", "10.0.0.3"},
        {nullptr, nullptr, "127.0.0.1", "127.0.0.1"},
        {nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        if (c.fwd) req.set_header("X-Forwarded-For", c.fwd);
        if (c.real) req.set_header("X-Real-Ip", c.real);
        // The peer is the last resort and is returned even when it is empty.
        req.remote_addr = c.peer;
        EXPECT_EQ(util::ClientIP(req), c.want);
    }
}
