/*
 * Writes PCM samples to a WAV file whose length is not known until the end. Opening puts down a
 * header with a data size of 0, writes append samples and count the bytes that got out, and
 * finishing goes back to the start to overwrite the header with the real size. After a failed open
 * the writer has no file, and writes do nothing.
 */
#include "platform/media_sdk/audio_wav.h"

#include <cstring>

namespace sdk {

namespace {

void put_le(RMuint8* p, RMuint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<RMuint8>(v >> (8 * i));
}

// The RIFF size field holds 36 plus the data size in 32 bits, so this is the largest data size
// that does not wrap it. Longer files get this size in the header.
const RMuint32 kMaxData = 0xFFFFFFFFu - 36;

}  // namespace

void wav_header(RMuint8 out[44], RMuint32 rate, RMuint16 channels, RMuint32 dataBytes)
{
    memcpy(out, "RIFF", 4);
    put_le(out + 4, 36 + dataBytes, 4);
    memcpy(out + 8, "WAVEfmt ", 8);
    put_le(out + 16, 16, 4);
    put_le(out + 20, 1, 2);  // PCM
    put_le(out + 22, channels, 2);
    put_le(out + 24, rate, 4);
    put_le(out + 28, rate * channels * 2u, 4);
    put_le(out + 32, channels * 2u, 2);
    put_le(out + 34, 16, 2);
    memcpy(out + 36, "data", 4);
    put_le(out + 40, dataBytes, 4);
}

bool WavWriter::open(const std::string& path, RMuint32 rate, RMuint16 channels)
{
    // A file still open is completed first, so one writer can serve several files in turn.
    finish();
    file_ = fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    RMuint8 header[44];
    wav_header(header, rate, channels, 0);
    dataBytes_ = 0;
    rate_ = rate;
    channels_ = channels;
    if (fwrite(header, 1, sizeof header, file_) != sizeof header) {
        fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::write(const RMuint8* data, size_t bytes)
{
    if (file_ == nullptr || bytes == 0) return;
    dataBytes_ += fwrite(data, 1, bytes, file_);
}

void WavWriter::write_silence(size_t bytes)
{
    static const RMuint8 zeros[4096] = {};
    while (bytes > 0) {
        size_t n = bytes < sizeof zeros ? bytes : sizeof zeros;
        write(zeros, n);
        bytes -= n;
    }
}

bool WavWriter::finish()
{
    if (file_ == nullptr) return true;
    RMuint8 header[44];
    wav_header(header, rate_, channels_, dataBytes_ > kMaxData ? kMaxData : static_cast<RMuint32>(dataBytes_));
    bool ok = fseek(file_, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, file_) == sizeof header;
    // fclose() stands first so that the file is closed even when the header could not be written.
    ok = fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

}  // namespace sdk
