// The recorder console's lines: the room's state lines after its roomid
// line, and the echoes of commands.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/telnet_client.h"

namespace {

struct srv_msg_info {
    const char* text;
    eRecDevRecState state;
};

// These texts are compared only with the line right after the room's roomid line. The match is
// exact, case included: "record state: pause" gives the pause state, while "record state: Pause"
// would give none.
const srv_msg_info gen_msg_info[] = {
    {"record state: Record", eREC_DEV_REC_STATE_OPEN},
    {"record state: Stop", eREC_DEV_REC_STATE_CLOSE},
    {"record state: pause", eREC_DEV_REC_STATE_PAUSE},
};

// A refused command still tells the state: "already stop" means the recorder is stopped, so it
// maps to CLOSE.
const srv_msg_info echo_msg_info[] = {
    {"<record>ERROR: already Pause</record>", eREC_DEV_REC_STATE_PAUSE},
    {"<record>ERROR: already stop</record>", eREC_DEV_REC_STATE_CLOSE},
    {"<record>ERROR: already record</record>", eREC_DEV_REC_STATE_OPEN},
};

template <size_t N>
eRecDevRecState lookup(const srv_msg_info (&table)[N], const char* line)
{
    for (const auto& m : table) {
        if (strcmp(line, m.text) == 0) return m.state;
    }
    return eREC_DEV_REC_STATE_NONE;
}

}  // namespace

eRecDevRecState RecParseLine(RecLineParser& p, const char* line, uint8_t devId)
{
    if (p.parse_gen_msg) {
        // Cleared before the lookup, so the roomid line covers exactly one following line, whether
        // or not that line is a known state.
        p.parse_gen_msg = false;
        return lookup(gen_msg_info, line);
    }
    char roomLine[32];
    snprintf(roomLine, sizeof roomLine, "roomid: %d", devId);
    if (strcmp(line, roomLine) == 0) {
        p.parse_gen_msg = true;
        return eREC_DEV_REC_STATE_NONE;
    }
    return lookup(echo_msg_info, line);
}

bool RecParseBlock(RecLineParser& p, const char* data, size_t len, uint8_t devId, void (*onState)(eRecDevRecState st))
{
    for (size_t i = 0; i < len; i++) {
        char c = data[i];
        if (c == '\n') {
            // The text is ended in place and j reset before parsing; msg_line stays intact until
            // the next character is stored.
            p.msg_line[p.j] = '\0';
            p.j = 0;
            eRecDevRecState st = RecParseLine(p, p.msg_line, devId);
            if (st != eREC_DEV_REC_STATE_NONE && onState != nullptr) onState(st);
        } else if (c != '\r') {
            p.msg_line[p.j++] = c;
            // The index goes back to 0 at 128, which keeps the terminator inside the buffer; of a
            // longer line only the characters after the last restart are compared.
            if (p.j >= REC_LINE_MAX) p.j = 0;
        }
    }
    p.msg_line[p.j] = '\0';
    // The prompt comes without a newline, so it is looked for in the unfinished rest after the
    // whole block. A prompt split over two blocks is still found, because msg_line and j persist
    // between calls.
    if (strcmp(p.msg_line, "Password:") != 0) return false;
    p.j = 0;
    p.msg_line[0] = '\0';
    return true;
}
