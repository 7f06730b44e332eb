// CELT 0.8 decoding behind a narrow interface (the library's own calls).
#pragma once

#include <cstdint>

struct CELTMode;
struct CELTDecoder;

extern "C" {
CELTMode* celt_mode_create(int32_t Fs, int frame_size, int* error);
void celt_mode_destroy(CELTMode* mode);
CELTDecoder* celt_decoder_create(const CELTMode* mode, int channels, int* error);
void celt_decoder_destroy(CELTDecoder* st);
// 0 when frame_size stereo samples were written to pcm.
int celt_decode(CELTDecoder* st, const unsigned char* data, int len, int16_t* pcm, int frame_size);
const char* celt_strerror(int error);
}
