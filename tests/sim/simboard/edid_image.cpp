#include "tests/sim/simboard/edid_image.h"

#include <cstring>

namespace {

struct Timing {
    const char* tag;
    int pclk10k;
    int hact, hblank, hfp, hsync;
    int vact, vblank, vfp, vsync;
    bool hpos, vpos;
    int vic;  // CEA video code, 0 for none
};

const Timing kTimings[7] = {
    {"1080", 14850, 1920, 280, 88, 44, 1080, 45, 4, 5, true, true, 16},
    {"1600", 10800, 1600, 200, 24, 80, 900, 100, 1, 3, true, true, 0},
    {"1440", 8875, 1440, 160, 48, 32, 900, 26, 3, 6, true, false, 0},
    {"1366", 8550, 1366, 426, 70, 143, 768, 30, 3, 3, true, true, 0},
    {"1280", 7425, 1280, 370, 110, 40, 720, 30, 5, 5, true, true, 4},
    {"1024", 6500, 1024, 320, 24, 136, 768, 38, 3, 6, false, false, 0},
    {"800", 4000, 800, 256, 40, 128, 600, 28, 1, 4, true, true, 0},
};

void put_dtd(const Timing& t, uint8_t* d)
{
    const int hmm = 520, vmm = 290;
    d[0] = static_cast<uint8_t>(t.pclk10k & 0xFF);
    d[1] = static_cast<uint8_t>(t.pclk10k >> 8);
    d[2] = static_cast<uint8_t>(t.hact & 0xFF);
    d[3] = static_cast<uint8_t>(t.hblank & 0xFF);
    d[4] = static_cast<uint8_t>(((t.hact >> 8) << 4) | (t.hblank >> 8));
    d[5] = static_cast<uint8_t>(t.vact & 0xFF);
    d[6] = static_cast<uint8_t>(t.vblank & 0xFF);
    d[7] = static_cast<uint8_t>(((t.vact >> 8) << 4) | (t.vblank >> 8));
    d[8] = static_cast<uint8_t>(t.hfp & 0xFF);
    d[9] = static_cast<uint8_t>(t.hsync & 0xFF);
    d[10] = static_cast<uint8_t>(((t.vfp & 0xF) << 4) | (t.vsync & 0xF));
    d[11] = static_cast<uint8_t>((((t.hfp >> 8) & 3) << 6) | (((t.hsync >> 8) & 3) << 4) | (((t.vfp >> 4) & 3) << 2) |
                                 ((t.vsync >> 4) & 3));
    d[12] = static_cast<uint8_t>(hmm & 0xFF);
    d[13] = static_cast<uint8_t>(vmm & 0xFF);
    d[14] = static_cast<uint8_t>(((hmm >> 8) << 4) | (vmm >> 8));
    d[15] = 0;
    d[16] = 0;
    d[17] = static_cast<uint8_t>(0x18 | (t.vpos ? 0x04 : 0) | (t.hpos ? 0x02 : 0));
}

void put_text_descriptor(uint8_t tag, const char* text, uint8_t* d)
{
    const uint8_t head[5] = {0, 0, 0, tag, 0};
    memcpy(d, head, sizeof head);
    size_t n = strlen(text);
    for (size_t i = 0; i < 13; ++i) d[5 + i] = i < n ? static_cast<uint8_t>(text[i]) : (i == n ? 0x0A : 0x20);
}

void checksum(uint8_t* block)
{
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + block[i]);
    block[127] = static_cast<uint8_t>(0x100 - sum);
}

}  // namespace

std::string edid_resolution_tag(int code)
{
    return code >= 0 && code < 7 ? kTimings[code].tag : "";
}

int edid_make_image(int code, bool audio, uint8_t out[256])
{
    if (code < 0 || code >= 7) return -1;
    const Timing& t = kTimings[code];
    memset(out, 0, 256);
    uint8_t* b = out;
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    memcpy(b, header, sizeof header);
    b[8] = 0x0C;  // "CCB"
    b[9] = 0x62;
    b[10] = static_cast<uint8_t>(0x10 + code);
    b[11] = audio ? 0x01 : 0x00;
    b[16] = 1;   // week
    b[17] = 35;  // 2025
    b[18] = 1;
    b[19] = 3;
    b[20] = 0x80;  // digital input
    b[21] = 52;
    b[22] = 29;
    b[23] = 120;   // gamma 2.2
    b[24] = 0x0A;  // RGB colour, preferred timing first
    const uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    memcpy(b + 25, chroma, sizeof chroma);
    b[35] = 0x21;  // 640x480@60, 800x600@60
    b[36] = 0x08;  // 1024x768@60
    for (int i = 38; i < 54; ++i) b[i] = 0x01;
    put_dtd(t, b + 54);
    const uint8_t range[18] = {0,    0,    0,    0xFD, 0,    0x38, 0x4C, 0x1E, 0x53,
                               0x0F, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    memcpy(b + 72, range, sizeof range);
    put_text_descriptor(0xFC, "CC HDMI", b + 90);
    const uint8_t dummy[5] = {0, 0, 0, 0x10, 0};
    memcpy(b + 108, dummy, sizeof dummy);
    b[126] = 1;  // one extension
    checksum(b);

    uint8_t* x = out + 128;
    x[0] = 0x02;
    x[1] = 0x03;
    x[3] = static_cast<uint8_t>((audio ? 0x40 : 0x00) | 0x01);  // basic audio, one native timing
    int p = 4;
    if (t.vic != 0) {
        x[p++] = 0x42;
        x[p++] = static_cast<uint8_t>(0x80 | t.vic);
        x[p++] = 0x01;
    } else {
        x[p++] = 0x41;
        x[p++] = 0x01;
    }
    if (audio) {
        const uint8_t adb[4] = {0x23, 0x09, 0x07, 0x07};  // LPCM 2ch 32/44.1/48 kHz 16/20/24 bit
        memcpy(x + p, adb, sizeof adb);
        p += sizeof adb;
        const uint8_t sadb[4] = {0x83, 0x01, 0x00, 0x00};  // front left/right
        memcpy(x + p, sadb, sizeof sadb);
        p += sizeof sadb;
    }
    const uint8_t vsdb[6] = {0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};  // HDMI, address 1.0.0.0
    memcpy(x + p, vsdb, sizeof vsdb);
    p += sizeof vsdb;
    x[2] = static_cast<uint8_t>(p);
    put_dtd(t, x + p);
    checksum(x);
    return 0;
}
