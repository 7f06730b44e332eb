// CELT 0.8 decoding as the audio pre-processing uses it: libcelt's own API
// when the build found the library, otherwise a stand-in that creates modes
// and decoders but refuses to decode (raw PCM still plays).
#pragma once

#include <cstdint>

#if defined(TARVO_HAVE_CELT)
#include <celt/celt.h>
#else
extern "C" {
typedef struct CELTMode CELTMode;
typedef struct CELTDecoder CELTDecoder;

enum {
    CELT_OK = 0,
    CELT_BAD_ARG = -1,
    CELT_INVALID_MODE = -2,
    CELT_INTERNAL_ERROR = -3,
    CELT_CORRUPTED_DATA = -4,
    CELT_UNIMPLEMENTED = -5,
    CELT_INVALID_STATE = -6,
    CELT_ALLOC_FAIL = -7,
};

CELTMode* celt_mode_create(int32_t Fs, int frame_size, int* error);
void celt_mode_destroy(CELTMode* mode);
CELTDecoder* celt_decoder_create(const CELTMode* mode, int channels, int* error);
void celt_decoder_destroy(CELTDecoder* st);
// Decodes one frame of frame_size samples per channel into pcm; CELT_OK or a
// negative code. A null data asks for loss concealment.
int celt_decode(CELTDecoder* st, const unsigned char* data, int len, int16_t* pcm, int frame_size);
const char* celt_strerror(int error);
}
#endif

// True when CELT frames can be decoded in this build.
bool tarvo_celt_available();
