// GB2312/UTF-8 conversion of the texts that the records hold in GB2312.
#pragma once

#include <cstddef>

// Converts inlen bytes of inbuf into outbuf, which is zero-filled first (so a
// shorter result is terminated). 0; -1 when there is no converter (outbuf
// untouched), the input is invalid or the output too small (outbuf holds
// what was converted before the stop, then zeros).
int code_convert(const char* from_charset, const char* to_charset, const char* inbuf, size_t inlen, char* outbuf,
                 size_t outlen);
// UTF-8 to GB2312.
int u2g(const char* inbuf, size_t inlen, char* outbuf, size_t outlen);
// GB2312 to UTF-8.
int g2u(const char* inbuf, size_t inlen, char* outbuf, size_t outlen);
