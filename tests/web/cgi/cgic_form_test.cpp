// cgic's form rules over cgicc: integers, texts, checkboxes, selects and
// radios, from GET, url-encoded POST and multipart POST requests.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "web/cgi/common/cgic.h"

namespace {

// Runs cgic's form functions on requests made in memory and checks the result code and the stored
// value of each lookup. load() hands cgiFormLoad a variable reader backed by a map, where an unset
// name reads as an empty string, together with the body text; load_get() and load_post() build the
// variables for it. The lookups take no form argument: they read the form left by the latest load,
// so a test must load before it looks up. Most tests then walk a table of cases against one loaded
// form.
int load(const std::map<std::string, std::string>& vars, const std::string& body = std::string())
{
    return cgiFormLoad(
        [&vars](const char* name) {
            auto it = vars.find(name);
            return it != vars.end() ? it->second : std::string();
        },
        body);
}

int load_get(const std::string& query)
{
    return load({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}});
}

// The length is taken from the body itself, so the two agree here; requests where they disagree
// are built with load() directly.
int load_post(const std::string& type, const std::string& body)
{
    return load({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", type}, {"CONTENT_LENGTH", std::to_string(body.size())}},
                body);
}

// A select stores the index of the matching text, so "enable" gives 1 and "disable" gives 0.
const char* const kThree[] = {"0", "1", "2"};
const char* const kEnable[] = {"disable", "enable"};

}  // namespace

TEST(CgicForm, IntegerTable)
{
    // The query is decoded before it is read as a number: %20%2B42 becomes " +42" and gives 42,
    // since a leading blank and a sign are accepted.
    ASSERT_EQ(load_get("a=12&b=+-7x&c=&d=abc&e=%20%2B42&big=99999999999&low=-99999999999&s=-&n=3.9&dup=1&dup=2"), 0);
    struct Case {
        const char* name;
        int value;
        cgiFormResultType rc;
    };
    // The default 5 is stored for an empty, non-numeric or missing field. A lone "-" is different:
    // it succeeds with 0. Numbers outside the int range are held at its ends, 3.9 stops at the
    // dot, and the first of two equal names wins.
    const std::vector<Case> cases = {
        {"a", 12, cgiFormSuccess},        {"b", -7, cgiFormSuccess},  // '+' is a blank; stops at 'x'
        {"c", 5, cgiFormEmpty},           {"d", 5, cgiFormBadType},         {"e", 42, cgiFormSuccess},
        {"big", INT_MAX, cgiFormSuccess}, {"low", INT_MIN, cgiFormSuccess}, {"s", 0, cgiFormSuccess},
        {"n", 3, cgiFormSuccess},         {"dup", 1, cgiFormSuccess},       {"missing", 5, cgiFormNotFound},
        {"A", 5, cgiFormNotFound},  // names compare exactly
    };
    for (const Case& c : cases) {
        // No row expects -1, so a call that stores nothing fails the value check.
        int v = -1;
        EXPECT_EQ(cgiFormInteger(c.name, &v, 5), c.rc) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
}

TEST(CgicForm, StringNoNewlinesTable)
{
    ASSERT_EQ(load_get("t=hello&nl=%0D%0Ahi%0Athere%0D&only=%0D%0A&e=&nul=ab%00cd&Name=x"), 0);
    struct Case {
        const char* name;
        // Counts the closing zero: "hello" fits in 6, while 5 leaves room for "hell".
        int max;
        std::string text;
        cgiFormResultType rc;
    };
    // Line breaks are dropped before the room is counted, so "nl" with 4 gives "hit". A field
    // holding nothing but line breaks reports empty, and text after a zero byte is lost.
    const std::vector<Case> cases = {
        {"t", 6, "hello", cgiFormSuccess},   {"t", 5, "hell", cgiFormTruncated},
        {"t", 1, "", cgiFormTruncated},      {"nl", 32, "hithere", cgiFormSuccess},
        {"nl", 4, "hit", cgiFormTruncated},  {"only", 8, "", cgiFormEmpty},
        {"e", 8, "", cgiFormEmpty},          {"nul", 8, "ab", cgiFormSuccess},
        {"missing", 8, "", cgiFormNotFound}, {"name", 8, "", cgiFormNotFound},
    };
    for (const Case& c : cases) {
        char buf[40];
        // The fill holds no zero, so the text check passes only if the call ends the string
        // itself, on the failing rows too. The buffer is larger than the largest max, 32, which
        // keeps buf[c.max] inside it.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(cgiFormStringNoNewlines(c.name, buf, c.max), c.rc) << c.name << " " << c.max;
        EXPECT_EQ(std::string(buf), c.text) << c.name << " " << c.max;
        EXPECT_EQ(buf[c.max], 'x') << "nothing written past max: " << c.name;
    }
}

TEST(CgicForm, CheckboxSelectAndRadio)
{
    // "sp=+1" decodes to a blank and 1, which matches no choice.
    ASSERT_EQ(load_get("box=&on=on&sel=2&bad=3&neg=-1&sp=+1&r=enable&R=Enable&rd=disable"), 0);
    EXPECT_EQ(cgiFormCheckboxSingle("box"), cgiFormSuccess) << "present with an empty value";
    EXPECT_EQ(cgiFormCheckboxSingle("on"), cgiFormSuccess);
    EXPECT_EQ(cgiFormCheckboxSingle("off"), cgiFormNotFound);

    struct Case {
        const char* name;
        const char* const* choices;
        int total;
        int value;
        cgiFormResultType rc;
    };
    const std::vector<Case> cases = {
        {"sel", kThree, 3, 2, cgiFormSuccess},
        {"bad", kThree, 3, 0, cgiFormNoSuchChoice},  // 3 of three choices stores the default
        {"neg", kThree, 3, 0, cgiFormNoSuchChoice},
        {"sp", kThree, 3, 0, cgiFormNoSuchChoice},  // compared exactly: " 1" is not "1"
        {"none", kThree, 3, 0, cgiFormNotFound},
        {"r", kEnable, 2, 1, cgiFormSuccess},
        {"rd", kEnable, 2, 0, cgiFormSuccess},
        {"R", kEnable, 2, 0, cgiFormNoSuchChoice},  // case-sensitive
    };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(cgiFormSelectSingle(c.name, c.choices, c.total, &v, 0), c.rc) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
        // Set back so that the radio call cannot pass on the value the select call stored.
        v = -1;
        EXPECT_EQ(cgiFormRadio(c.name, c.choices, c.total, &v, 0), c.rc) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
}

TEST(CgicForm, PostBodiesParseLikeQueries)
{
    ASSERT_EQ(load_post("application/x-www-form-urlencoded", "name=Room+1%2Fa&vol=40"), 0);
    char buf[16];
    EXPECT_EQ(cgiFormStringNoNewlines("name", buf, sizeof buf), cgiFormSuccess);
    EXPECT_STREQ(buf, "Room 1/a");
    int v = 0;
    EXPECT_EQ(cgiFormInteger("vol", &v, 0), cgiFormSuccess);
    EXPECT_EQ(v, 40);

    // Each delimiter line is "--" and the boundary, and the last one ends in a further "--". The
    // line break before a delimiter belongs to the delimiter, not to the value.
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nRoom 2\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"audio_keep\"\r\n\r\non\r\n--XyZ--\r\n";
    // The second load must replace the first form: the first of two equal names wins, so a form
    // that was added to would still answer "Room 1/a".
    ASSERT_EQ(load_post("multipart/form-data; boundary=XyZ", body), 0);
    EXPECT_EQ(cgiFormStringNoNewlines("name", buf, sizeof buf), cgiFormSuccess);
    EXPECT_STREQ(buf, "Room 2");
    EXPECT_EQ(cgiFormCheckboxSingle("audio_keep"), cgiFormSuccess);
}

TEST(CgicForm, UnusableRequestsAreRefusedWithAnEmptyForm)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> vars;
        std::string body;
        int rc;
    };
    const std::vector<Case> cases = {
        {"length over the limit", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "99999999"}}, "a=1", -1},
        {"negative length", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "-5"}}, "a=1", -1},
        {"body shorter than its length", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "10"}}, "a=1", -1},
        {"empty body", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "0"}}, "", 0},
        {"no method", {}, "", 0},
    };
    for (const Case& c : cases) {
        // Puts one field in the form first, so a count of 0 afterwards shows that the next load
        // cleared it.
        ASSERT_EQ(load_get("a=1"), 0);
        EXPECT_EQ(load(c.vars, c.body), c.rc) << c.what;
        EXPECT_EQ(cgiFormFieldCount(), 0u) << c.what;
        // The error text must be empty exactly when the load returned 0; an empty form alone is
        // not an error.
        EXPECT_EQ(std::string(cgiFormLoadError()).empty(), c.rc == 0) << c.what << ": " << cgiFormLoadError();
    }
}
