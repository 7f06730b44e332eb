// GB2312/UTF-8 conversion both ways into output buffers of every size.
// Input: one byte of flags (bit 0: from UTF-8), two bytes of output size
// (0..1023), then the text. The output buffer is exactly that size, so a write
// past it is caught.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const bool fromUtf8 = (in.byte() & 0x01) != 0;
    size_t outLen = in.byte();
    outLen = (outLen << 8 | in.byte()) % 1024;
    const char* text = reinterpret_cast<const char*>(in.rest());
    const size_t textLen = in.left();

    std::vector<char> out(outLen);
    int rc = fromUtf8 ? utf2gb(text, textLen, outLen > 0 ? out.data() : nullptr, outLen)
                      : gb2utf(text, textLen, outLen > 0 ? out.data() : nullptr, outLen);
    if (rc != 0 && rc != -1) std::abort();

    // A text that converts one way converts back to the same bytes.
    const size_t room = textLen * 4 + 4;
    std::vector<char> there(room);
    std::vector<char> back(room);
    if (fromUtf8) {
        if (utf2gb(text, textLen, there.data(), room) != 0) return 0;
        size_t n = strnlen(there.data(), room);
        if (gb2utf(there.data(), n, back.data(), room) != 0) std::abort();
    } else {
        if (gb2utf(text, textLen, there.data(), room) != 0) return 0;
        size_t n = strnlen(there.data(), room);
        if (utf2gb(there.data(), n, back.data(), room) != 0) std::abort();
        // A field of outLen bytes cut between characters converts into the
        // room its width allows.
        const size_t cap = outLen < textLen ? outLen : textLen;
        const size_t whole = GbTextWholeLen(text, cap);
        if (whole > cap) std::abort();
        std::vector<char> utf(rec_gb_utf_max(whole) + 1);
        if (gb2utf(text, whole, utf.data(), utf.size() - 1) != 0 && whole > 0) std::abort();
    }
    if (std::memchr(text, 0, textLen) == nullptr && std::memcmp(back.data(), text, textLen) != 0) std::abort();
    return 0;
}
