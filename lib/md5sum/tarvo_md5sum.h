// Salted MD5 digests as 32 lower-case hexadecimal characters.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// MD5(salt, second, first) into out (outLen >= 33). 0, or -1 on a NULL
// argument, outLen below 33 or no usable salt.
int getTarvoStrMd5Sum(const char* first, const char* second, char* out, unsigned char outLen);

// MD5(salt, file bytes) into out (outLen >= 33). 0, or -1 on a NULL argument,
// outLen below 33, a file that cannot be opened or read, or no usable salt.
int gettArvoFileMd5Sum(const char* path, char* out, unsigned char outLen);

#ifdef __cplusplus
}
#endif
