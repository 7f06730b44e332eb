// GB2312 <-> UTF-8 conversion with iconv.
#include <iconv.h>

#include "lib/sys_services/sys_services.h"

int char_code_convert(const char* from_charset, const char* to_charset, const char* inbuf, size_t inlen, char* outbuf,
                      size_t outlen)
{
    if (from_charset == nullptr || to_charset == nullptr) return -1;
    if ((inbuf == nullptr && inlen > 0) || (outbuf == nullptr && outlen > 0)) return -1;
    // iconv asserts on a null output buffer: no room is too small for any input.
    if (inlen > 0 && (outbuf == nullptr || outlen == 0)) return -1;
    iconv_t cd = iconv_open(to_charset, from_charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    // iconv moves the pointers and counts it is given: work on copies.
    char* in = const_cast<char*>(inbuf);
    size_t inLeft = inlen;
    char* out = outbuf;
    size_t outLeft = outlen;
    size_t rc = inlen > 0 ? iconv(cd, &in, &inLeft, &out, &outLeft) : 0;
    iconv_close(cd);
    return rc == static_cast<size_t>(-1) ? -1 : 0;
}

int gb2utf(const char* inbuf, size_t inlen, char* outbuf, size_t outlen)
{
    return char_code_convert("gb2312", "utf-8", inbuf, inlen, outbuf, outlen);
}

int utf2gb(const char* inbuf, size_t inlen, char* outbuf, size_t outlen)
{
    return char_code_convert("utf-8", "gb2312", inbuf, inlen, outbuf, outlen);
}

size_t GbTextWholeLen(const char* text, size_t cap)
{
    size_t i = 0;
    while (i < cap && text[i] != '\0') {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= cap || text[i + 1] == '\0') break;
        i += 2;
    }
    return i;
}
