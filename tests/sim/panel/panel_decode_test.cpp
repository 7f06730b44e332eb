// What the panel simulator prints for the payloads it sees.
#include <gtest/gtest.h>

#include "tests/sim/panel/panel_decode.h"

// Each case is a whole payload, length byte included, with the exact line expected. Besides normal
// commands they cover an audio type outside the name table, a type report without a type,
// non-ASCII name bytes, an unknown command, a wrong length byte and a payload too short to hold a
// command.
TEST(PanelDecode, KnownCommandsByNameAndFieldsOthersAsHex)
{
    struct Case {
        std::vector<uint8_t> payload;
        std::string text;
    } cases[] = {
        {{0x01, 0x00}, "type query"},
        {{0x03, 0x02, 0x05, 0x01}, "LED 5 = 1"},
        {{0x03, 0x29, 0x01, 0x14}, "audio mic level 20"},
        {{0x03, 0x29, 0x07, 0x14}, "audio type 7 level 20"},
        {{0x01, 0x80}, "type report"},
        {{0x02, 0x80, 0x01}, "type report 1"},
        {{0x03, 0x81, 0x03, 0x01}, "key 3 pressed"},
        {{0x03, 0x81, 0x03, 0x00}, "key 3 released"},
        {{0x06, 0x4A, 0x02, 0x03, 'A', 0xB0, 0xA1}, "channel name 2 \"A\\xB0\\xA1\""},
        {{0x14, 0x22, '2', '8', '0', '0', '0', '0', '0', '1', '0', '0', 192, 168, 1, 5, 1, 10, 0, 0, 1},
         "box info id \"2800000100\" ip 192.168.1.5 server online 10.0.0.1"},
        {{0x03, 0x5A, 0x01, 0x02}, "command 0x5A: 01 02"},
        {{0x02, 0x34}, "VLAN reset (length byte 2, 1 bytes follow)"},
        {{0x05}, "short payload: 05"},
    };
    // EXPECT_EQ lets the remaining cases run after one fails.
    for (const Case& c : cases) EXPECT_EQ(panel_decode(c.payload), c.text);
}
