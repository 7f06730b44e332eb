// The recorder console's line parser: what each received text means for
// room 5, and the password prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/telnet_client.h"

namespace {

std::vector<int> g_states;

// RecParseBlock reports through a plain function, so the states are gathered in a global that each
// case clears first.
void record_state(eRecDevRecState st)
{
    g_states.push_back(static_cast<int>(st));
}

TEST(TelnetParse, LinesToStates)
{
    // A line wraps at 128 characters, so this leaves 72 pending; neither part may give a state or
    // look like a prompt.
    const std::string longLine(200, 'x');
    struct Case {
        const char* name;
        // Each string is one call of RecParseBlock. A line may be split between them, as "roomid:"
        // and " 5\r" are, and must still be read as one.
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
    // A matching room line counts only for the line right after it: "hello" in between cancels it,
    // and the state that follows is ignored. The echo lines need no room line at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each case, since it carries the unfinished line and the room match from
        // block to block and would leak them into the next case.
        RecLineParser p;
        g_states.clear();
        bool prompt = false;
        // Each block overwrites the result, so for "Pass" and "word:" it is the answer after the
        // second block that is compared.
        for (const auto& b : c.blocks) prompt = RecParseBlock(p, b.data(), b.size(), 5, record_state);
        EXPECT_EQ(g_states, c.states);
        EXPECT_EQ(prompt, c.prompt);
    }
}

}  // namespace

namespace {

// The recording LEDs for each panel, link and state: {start, pause, stop,
// the four other recorder LEDs} on a recorder panel, the video LED on others.
TEST(TelnetLeds, RecorderLedsFollowTheState)
{
    struct Case {
        ePanelType panel;
        bool linked;
        eRecDevRecState st;
        std::vector<int> leds;
    } cases[] = {
        {PANEL_TYPE_REACH, true, eREC_DEV_REC_STATE_OPEN, {1, 0, 0, 0}},
        {PANEL_TYPE_REACH, true, eREC_DEV_REC_STATE_PAUSE, {0, 1, 0, 0}},
        {PANEL_TYPE_REACH, true, eREC_DEV_REC_STATE_CLOSE, {0, 0, 1, 0}},
        {PANEL_TYPE_REACH, true, eREC_DEV_REC_STATE_NONE, {0, 0, 1, 0}},
        {PANEL_TYPE_REACH, false, eREC_DEV_REC_STATE_OPEN, {0, 0, 0, 0}},
        {PANEL_TYPE_WITH_LCD, true, eREC_DEV_REC_STATE_OPEN, {1}},
        {PANEL_TYPE_WITH_LCD, true, eREC_DEV_REC_STATE_PAUSE, {2}},
        {PANEL_TYPE_WITH_LCD, true, eREC_DEV_REC_STATE_CLOSE, {0}},
        {PANEL_TYPE_WITHOUT_LCD, false, eREC_DEV_REC_STATE_PAUSE, {0}},
    };
    // A missing link outweighs the state: OPEN without a link gives all zeros. With a link, NONE
    // lights the stop LED just as CLOSE does.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.panel) + " linked " + std::to_string(c.linked) + " state " +
                     std::to_string(c.st));
        // Panel type, link and state are global, so each case sets all three before the send and
        // does not depend on the case before it.
        SetPanelType(c.panel);
        telnet_enabled.store(c.linked ? eOS_TRUE : eOS_FALSE);
        rec_dev_state.store(c.st);
        // 7 appears in no expected list, so an LED that the call should set but leaves alone shows
        // up as 7 and fails the case.
        for (int led : {LED_VIDEO, LED_REC_START, LED_REC_PAUSE, LED_REC_STOP, LED_REC_VGA_LOCK}) CntCtrlSetLed(led, 7);
        SendReachRecLedToPanel();
        std::vector<int> got;
        // Only the LEDs that belong to the panel type are compared; what happens to the others is
        // left open.
        if (c.panel == PANEL_TYPE_REACH) {
            for (int led : {LED_REC_START, LED_REC_PAUSE, LED_REC_STOP, LED_REC_VGA_LOCK})
                got.push_back(CntCtrlGetLed(led));
        } else {
            got.push_back(CntCtrlGetLed(LED_VIDEO));
        }
        EXPECT_EQ(got, c.leds);
    }
}

}  // namespace
