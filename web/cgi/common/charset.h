// GB2312/UTF-8 conversion of the texts that the records hold in GB2312.
#pragma once

#include <cstddef>
#include <string>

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

// The GB2312 text of a field (up to its first zero, at most size bytes) in
// UTF-8, whole; what does not convert ends the text.
std::string g2u_field(const char* field, size_t size);
