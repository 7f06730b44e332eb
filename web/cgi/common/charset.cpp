/*
 * Converts text between character sets with iconv, opening and closing a converter for each call.
 * u2g and g2u fix the direction, and g2u_field sizes its own buffer for a whole record field.
 */
#include "web/cgi/common/charset.h"

#include <iconv.h>

#include <cstring>
#include <vector>

#include "lib/records/records.h"

int code_convert(const char* from_charset, const char* to_charset, const char* inbuf, size_t inlen, char* outbuf,
                 size_t outlen)
{
    if (from_charset == nullptr || to_charset == nullptr || outbuf == nullptr) return -1;
    if (inbuf == nullptr && inlen > 0) return -1;
    iconv_t cd = iconv_open(to_charset, from_charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    std::memset(outbuf, 0, outlen);
    char* in = const_cast<char*>(inbuf);
    char* out = outbuf;
    size_t inLeft = inlen;
    size_t outLeft = outlen;
    // iconv returns a count of inexact conversions on success, so only the value -1 is an error.
    size_t rc = inlen > 0 && outlen > 0 ? iconv(cd, &in, &inLeft, &out, &outLeft) : 0;
    iconv_close(cd);
    if (inlen > 0 && outlen == 0) return -1;
    return rc == static_cast<size_t>(-1) ? -1 : 0;
}

int u2g(const char* inbuf, size_t inlen, char* outbuf, size_t outlen)
{
    return code_convert("utf-8", "gb2312", inbuf, inlen, outbuf, outlen);
}

int g2u(const char* inbuf, size_t inlen, char* outbuf, size_t outlen)
{
    return code_convert("gb2312", "utf-8", inbuf, inlen, outbuf, outlen);
}

std::string g2u_field(const char* field, size_t size)
{
    // A field filled to its last byte has no terminator, so the search stops at size.
    const size_t len = strnlen(field, size);
    std::vector<char> utf(rec_gb_utf_max(len) + 1, '\0');
    // The last byte is withheld from the converter and stays zero, which terminates the text.
    g2u(field, len, utf.data(), utf.size() - 1);
    return std::string(utf.data());
}
