// Change detection: changed and removed names first, then added ones.
#include <gtest/gtest.h>

#include "http_open_api/openAPI_module/service/controller/compare_data.h"

// Values are compared as plain texts, so "null" is a value like any other: a part going from
// "null" to an object counts as changed, not as added.
TEST(OapiCompareData, Cases)
{
    using M = std::map<std::string, std::string>;
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        M before, after;
        // The order is part of the check. In "removed then added", audio and rfDevices come first
        // in name order, then broadcast and troubles, which only after has, although broadcast
        // sorts ahead of rfDevices.
        L changed;
    } cases[] = {
        {"nothing received yet", {}, {}, {}},
        {"equal texts", {{"audio", "{\"a\":1}"}, {"system", "null"}}, {{"audio", "{\"a\":1}"}, {"system", "null"}}, {}},
        {"one text differs",
         {{"audio", "{\"outputs\":[{\"volume\":50}]}"}, {"system", "{}"}},
         {{"audio", "{\"outputs\":[{\"volume\":100}]}"}, {"system", "{}"}},
         {"audio"}},
        {"absent to present", {{"system", "null"}}, {{"system", "{\"online\":true}"}}, {"system"}},
        {"removed then added",
         {{"rfDevices", "[]"}, {"audio", "1"}},
         {{"audio", "2"}, {"troubles", "{}"}, {"broadcast", "{}"}},
         {"audio", "rfDevices", "broadcast", "troubles"}},
        // Byte comparison: the same value written differently counts.
        {"different spelling", {{"x", "{\"a\":1,\"b\":2}"}}, {{"x", "{\"b\":2,\"a\":1}"}}, {"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(controller::compareData(c.before, c.after), c.changed) << c.what;
}
