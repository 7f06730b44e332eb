// CELT without the library: modes and decoders exist so that the decoder
// check passes, decoding is refused with one error line per decoder.
#include "app/multi_media_app/tarvoaudio_celt.h"

#include <cstdio>
#include <new>
#include "lib/sys_services/sys_services.h"

#if defined(TARVO_HAVE_CELT)

// In this branch the mode and decoder functions come from libcelt, so this answer is all that has
// to be defined here.
bool tarvo_celt_available()
{
    return true;
}

#else

struct CELTMode {
    int32_t rate;
    int frameSize;
};

// Borrows the mode without owning it: destroying a decoder leaves the mode alive, and the caller
// destroys that separately.
struct CELTDecoder {
    const CELTMode* mode;
    int channels;
    bool told;
};

namespace {

// Callers may pass null when they do not want the code.
void set_error(int* error, int code)
{
    if (error != nullptr) *error = code;
}

}  // namespace

bool tarvo_celt_available()
{
    return false;
}

// A frame size must be even and within 64 to 1024: 256 at 48000 passes, 255 does not. The nothrow
// allocation turns lack of memory into CELT_ALLOC_FAIL and a null result instead of an exception.
CELTMode* celt_mode_create(int32_t Fs, int frame_size, int* error)
{
    if (Fs < 8000 || Fs > 96000 || frame_size < 64 || frame_size > 1024 || frame_size % 2 != 0) {
        set_error(error, CELT_BAD_ARG);
        return nullptr;
    }
    CELTMode* m = new (std::nothrow) CELTMode{Fs, frame_size};
    set_error(error, m != nullptr ? CELT_OK : CELT_ALLOC_FAIL);
    return m;
}

void celt_mode_destroy(CELTMode* mode)
{
    delete mode;
}

CELTDecoder* celt_decoder_create(const CELTMode* mode, int channels, int* error)
{
    if (mode == nullptr || channels < 1 || channels > 2) {
        set_error(error, CELT_BAD_ARG);
        return nullptr;
    }
    CELTDecoder* d = new (std::nothrow) CELTDecoder{mode, channels, false};
    set_error(error, d != nullptr ? CELT_OK : CELT_ALLOC_FAIL);
    return d;
}

void celt_decoder_destroy(CELTDecoder* st)
{
    delete st;
}

int celt_decode(CELTDecoder* st, const unsigned char* /*data*/, int /*len*/, int16_t* pcm, int /*frame_size*/)
{
    if (st == nullptr || pcm == nullptr) return CELT_BAD_ARG;
    // The flag belongs to the decoder, so a stream of refused frames prints one line, and a newly
    // created decoder prints its own.
    if (!st->told) {
        st->told = true;
        PrintErrorLine("CELT frames cannot be decoded: this build has no CELT library\n");
    }
    return CELT_UNIMPLEMENTED;
}

// Returns string literals, which the caller must not free; unlisted codes get a text as well,
// never null.
const char* celt_strerror(int error)
{
    switch (error) {
    case CELT_OK:
        return "success";
    case CELT_BAD_ARG:
        return "invalid argument";
    case CELT_INVALID_MODE:
        return "invalid mode";
    case CELT_INTERNAL_ERROR:
        return "internal error";
    case CELT_CORRUPTED_DATA:
        return "corrupted stream";
    case CELT_UNIMPLEMENTED:
        return "request not implemented";
    case CELT_INVALID_STATE:
        return "invalid state";
    case CELT_ALLOC_FAIL:
        return "memory allocation failed";
    default:
        return "unknown error";
    }
}

#endif
