// The time-server address rule shared by networkset and the time task.
#include <gtest/gtest.h>

#include <string>

#include "lib/records/time_server.h"

TEST(TimeServerAddr, NamesAndAddressesNtpdateCanTakeAsOneArgument)
{
    struct Case {
        std::string addr;
        bool ok;
    };
    const Case cases[] = {
        {"ntp_1.school.lan", true},
        {"10.0.0.1", true},
        {"time-1.lan", true},
        {"fd00::1", true},
        {"a-", true},
        {std::string(105, 'a'), true},
        {std::string(106, 'a'), false},
        {"", false},
        {"-d", false},
        {"-", false},
        {"a b", false},
        {" a", false},
        {"a\tb", false},
        {"a\"b", false},
        {"a\\b", false},
        {"a\x7f", false},
        {"\xd6\xd0.lan", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time_server_addr_ok(c.addr.data(), c.addr.size()), c.ok) << c.addr;
    }
    EXPECT_FALSE(time_server_addr_ok(nullptr, 0));
}
