// Not built yet: CELT decoding; no mode or decoder can be made, so CELT frames
// are refused.
#include "app/multi_media_app/tarvoaudio_celt.h"

extern "C" {
CELTMode* celt_mode_create(int32_t, int, int* error)
{
    if (error != nullptr) *error = -1;
    return nullptr;
}
void celt_mode_destroy(CELTMode*) {}
CELTDecoder* celt_decoder_create(const CELTMode*, int, int* error)
{
    if (error != nullptr) *error = -1;
    return nullptr;
}
void celt_decoder_destroy(CELTDecoder*) {}
int celt_decode(CELTDecoder*, const unsigned char*, int, int16_t*, int)
{
    return -1;
}
const char* celt_strerror(int)
{
    return "CELT is not available";
}
}
