// The recorder console's line parser: what each received text means for
// room 5, and the password prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/telnet_client.h"

namespace {

std::vector<int> g_states;

void record_state(eRecDevRecState st)
{
    g_states.push_back(static_cast<int>(st));
}

TEST(TelnetParse, LinesToStates)
{
    const std::string longLine(200, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<int> states;
        bool prompt;  // after the last block
    } cases[] = {
        {"own room, then its state", {"roomid: 5\r\nrecord state: pause\r\n"}, {3}, false},
        {"Record and Stop", {"roomid: 5\nrecord state: Record\nroomid: 5\nrecord state: Stop\n"}, {1, 2}, false},
        {"another room's state", {"roomid: 6\r\nrecord state: pause\r\n"}, {}, false},
        {"state line without roomid", {"record state: pause\r\n"}, {}, false},
        {"roomid then an unknown line resets", {"roomid: 5\nhello\nrecord state: pause\n"}, {}, false},
        {"echoes",
         {"<record>ERROR: already stop</record>\r\n<record>ERROR: already Pause</record>\n"
          "<record>ERROR: already record</record>\n"},
         {2, 3, 1},
         false},
        {"echo with trailing space", {"<record>ERROR: already stop</record> \n"}, {}, false},
        {"line cut over blocks", {"roomid:", " 5\r", "\nrecord st", "ate: Record\n"}, {1}, false},
        {"prompt without line end", {"Welcome\r\nPassword:"}, {}, true},
        {"prompt cut over blocks", {"Pass", "word:"}, {}, true},
        {"prompt with a line end is a line", {"Password:\n"}, {}, false},
        {"200 characters without line end", {longLine}, {}, false},
        {"a long line wraps at 128 and starts anew",
         {std::string(128, 'x') + "<record>ERROR: already stop</record>\n"},
         {2},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecLineParser p;
        g_states.clear();
        bool prompt = false;
        for (const auto& b : c.blocks) prompt = RecParseBlock(p, b.data(), b.size(), 5, record_state);
        EXPECT_EQ(g_states, c.states);
        EXPECT_EQ(prompt, c.prompt);
    }
}

}  // namespace
