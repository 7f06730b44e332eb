// Text from the recorder's console: blocks of varying size through the line
// parser for the room the first byte names; a prompt must leave the line
// empty, and the line never passes its buffer.
#include <cstdlib>

#include "app/cnt_ctrl_app/devices/telnet_client.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_state(eRecDevRecState st)
{
    if (st < eREC_DEV_REC_STATE_OPEN || st > eREC_DEV_REC_STATE_PAUSE) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t room = in.byte();
    uint32_t pattern = in.byte() * 2654435761u;
    RecLineParser p;
    while (in.left() > 0) {
        pattern = pattern * 1103515245u + 12345u;
        size_t got = 0;
        const uint8_t* piece = in.take(1 + (pattern >> 16) % 300, &got);
        bool prompt = RecParseBlock(p, reinterpret_cast<const char*>(piece), got, room, check_state);
        if (p.j >= REC_LINE_MAX || (prompt && p.j != 0)) std::abort();
    }
    return 0;
}
