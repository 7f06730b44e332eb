// Request decoding: the envelope's "data", member names matched exactly then
// without regard to case, absent and null members, wrong types; secrets masked.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http_open_api/product/common_module/utils/json_bind.h"
#include "http_open_api/product/common_module/utils/mask.h"

namespace {

// Decodes request bodies into this record and compares the result code and the members, then
// checks the limit on nesting, the masking of secrets and the parser's error text. decode works in
// two steps: DecodeRequestData takes "data" out of the body, and JsonBinder copies its members
// into the record. A failure in either step gives -4. Optional members let the tests tell a value
// that was absent or null from a real 0 or false.
struct Record {
    std::optional<std::string> username;
    std::optional<int> pcPowerOn;
    std::optional<uint8_t> mode;
    std::optional<bool> online;
    std::optional<std::vector<int>> ids;
};

// 0 with the record filled, or -4.
int decode(const std::string& body, Record* r)
{
    nlohmann::json data;
    // A body that is no valid envelope ends here, before the binder sees it.
    if (util::DecodeRequestData(body, &data) != 0) return -4;
    util::JsonBinder b(data);
    b.Opt("username", &r->username).Opt("pcPowerOn", &r->pcPowerOn).Opt("mode", &r->mode).Opt("online", &r->online);
    b.Opt("ids", &r->ids);
    // The binder remembers a failure of any Opt above, so one look at the end is enough. The
    // record may be partly filled when this gives -4.
    return b.ok() ? 0 : -4;
}

}  // namespace

TEST(OapiJsonBind, BodiesAndMembers)
{
    // A missing "data" and a body of null both count as an empty request, but "data" that is
    // present must be an object, so null there fails. Numbers are not converted: 2.0 is refused
    // for an int although it is whole. Nor are they cut to size: 4294967296 is 2^32 and too large
    // for an int, and 256 and -1 lie outside uint8_t.
    struct Case {
        const char* body;
        int code;
        std::optional<std::string> username;
        std::optional<int> pc;
        std::optional<uint8_t> mode;
    } cases[] = {
        {R"({"data":{"username":"a","pcPowerOn":1,"mode":255}})", 0, "a", 1, 255},
        {R"({"data":{"USERNAME":"b","PCPOWERON":-2}})", 0, "b", -2, std::nullopt},
        {R"({"DATA":{"UserName":"c"}})", 0, "c", std::nullopt, std::nullopt},
        // The exact name wins over a case-insensitive one, whatever the order.
        {R"({"data":{"USERNAME":"x","username":"y"}})", 0, "y", std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":null,"other":[1,{"a":2}]}})", 0, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{}})", 0, std::nullopt, std::nullopt, std::nullopt},
        {R"({"other":1})", 0, std::nullopt, std::nullopt, std::nullopt},
        {"null", 0, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":null})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":[1]})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":"x"})", -4, std::nullopt, std::nullopt, std::nullopt},
        {"", -4, std::nullopt, std::nullopt, std::nullopt},
        {"[1]", -4, std::nullopt, std::nullopt, std::nullopt},
        {"{\"data\":{}", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":"1"}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":1.5}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":2.0}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":true}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"pcPowerOn":4294967296}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"mode":256}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"mode":-1}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"username":5}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"online":1}})", -4, std::nullopt, std::nullopt, std::nullopt},
        {R"({"data":{"ids":[1,"2"]}})", -4, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Record r;
        ASSERT_EQ(decode(c.body, &r), c.code) << c.body;
        // The members are compared only after a success, so the nullopt entries in the failing
        // rows say nothing about the record.
        if (c.code != 0) continue;
        EXPECT_EQ(r.username, c.username) << c.body;
        EXPECT_EQ(r.pcPowerOn, c.pc) << c.body;
        EXPECT_EQ(r.mode, c.mode) << c.body;
    }
    Record r;
    ASSERT_EQ(decode(R"({"data":{"online":false,"ids":[3,4]}})", &r), 0);
    // An empty optional does not equal false, so this also shows that the member was set.
    EXPECT_EQ(r.online, false);
    EXPECT_EQ(r.ids, (std::vector<int>{3, 4}));
}

TEST(OapiJsonBind, NestingIsBounded)
{
    // The brackets alone reach the limit and the two objects around them add two more levels. The
    // text is otherwise valid JSON, so only its depth can make it fail.
    std::string deep =
        "{\"data\":{\"a\":" + std::string(util::kMaxJsonDepth, '[') + std::string(util::kMaxJsonDepth, ']') + "}}";
    nlohmann::json data;
    EXPECT_EQ(util::DecodeRequestData(deep, &data), -4);
    // Brackets inside texts do not count.
    std::string text = "{\"data\":{\"a\":\"" + std::string(1000, '[') + "\\\"\"}}";
    // The text also holds an escaped quote after its 1000 brackets. A depth count that took this
    // quote for the end of the text would go wrong from there on.
    EXPECT_EQ(util::DecodeRequestData(text, &data), 0);
}

TEST(OapiMask, SecretsAtAnyDepth)
{
    // Covers secrets inside a list and two objects down, names in other letter case, and a secret
    // that is an object and not a text.
    nlohmann::json in = nlohmann::json::parse(
        R"({"username":"u","password":"p1","list":[{"signPass":"s","keep":"k"},{"PASSWORD":{"x":1}}],
            "inner":{"inner":{"Password":"p2"}}})");
    nlohmann::json out = util::MaskSecrets(in);
    // The object under PASSWORD is replaced as a whole. The members come out sorted by name
    // because nlohmann::json, unlike ordered_json, does not keep their order.
    EXPECT_EQ(out.dump(), R"({"inner":{"inner":{"Password":"******"}},"list":[{"keep":"k","signPass":"******"},)"
                          R"({"PASSWORD":"******"}],"password":"******","username":"u"})");
}

// An empty body fails without a throw, with the text the parser gives.
TEST(OapiJsonBind, EmptyTextGivesTheParsersError)
{
    std::string thrown;
    // The expected text is taken from the library at run time, so the test does not depend on its
    // exact wording. Should parse not throw, thrown holds a dump instead and the comparison fails.
    try {
        nlohmann::json j = nlohmann::json::parse(std::string());
        thrown = j.dump();
    } catch (const nlohmann::json::exception& e) {
        thrown = e.what();
    }
    nlohmann::json doc;
    std::string err;
    EXPECT_FALSE(util::ParseJson("", &doc, &err));
    EXPECT_EQ(err, thrown);
}
