// A WAV file of signed 16-bit little-endian PCM written as it plays; the
// header's sizes are filled in when it is finished.
#pragma once

#include <cstdio>
#include <string>

#include "platform/media_sdk/rm_types.h"

namespace sdk {

class WavWriter {
   public:
    WavWriter() = default;
    ~WavWriter() { finish(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False when the file cannot be created.
    bool open(const std::string& path, RMuint32 rate, RMuint16 channels);
    void write(const RMuint8* data, size_t bytes);
    void write_silence(size_t bytes);
    // Fills in the sizes and closes; false on a write error.
    bool finish();
    bool is_open() const { return file_ != nullptr; }

   private:
    FILE* file_ = nullptr;
    RMuint64 dataBytes_ = 0;
    RMuint32 rate_ = 0;
    RMuint16 channels_ = 0;
};

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
void wav_header(RMuint8 out[44], RMuint32 rate, RMuint16 channels, RMuint32 dataBytes);

}  // namespace sdk
