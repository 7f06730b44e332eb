// The 0x7E-delimited, 0x7D-escaped frame used by the panel link, the charging
// stand, the HDBaseT receiver, the local link and the open-API client.
#pragma once

#include <cstdint>

constexpr uint8_t FRAME_FLAG = 0x7E;
constexpr uint8_t FRAME_ESC = 0x7D;
constexpr uint8_t FRAME_ESC_XOR = 0x40;

// Worst-case frame size for a payload of len bytes: every byte escaped, plus
// the two delimiters.
constexpr uint32_t FrameEncodedMax(uint32_t len)
{
    return 2 * len + 2;
}

// Writes 0x7E, the payload with every 0x7D/0x7E sent as 0x7D, byte ^ 0x40,
// then 0x7E. Returns the frame length, or -1 when out is too small.
int FrameEncode(const uint8_t* payload, uint32_t len, uint8_t* out, uint32_t outSize);

// How a receiver treats the byte after 0x7D (0x7E always delimits).
typedef enum {
    // Panel and charging stand: 0x7D sets the escape flag (again, when set);
    // the next other byte is stored XOR 0x40.
    FRAME_ESC_PANEL = 0,
    // Local link: with the flag set, any byte but 0x7E (0x7D included) is
    // stored XOR 0x40.
    FRAME_ESC_XOR_ANY = 1,
    // Open-API client: 7D 3E -> 7E, 7D 3D -> 7D, 7D x -> 7D with x dropped.
    FRAME_ESC_STRICT = 2,
} eFrameEscPolicy;

// What happens when a frame fills the buffer.
typedef enum {
    // The partial frame is dropped and collection restarts (panel: the count
    // reaching the capacity empties the buffer).
    FRAME_OVF_RESTART = 0,
    // The first cap bytes are kept and the frame is marked overflowed; the
    // rest up to the next 0x7E is dropped.
    FRAME_OVF_TRUNCATE = 1,
} eFrameOverflowPolicy;

// Receive-side assembler. The caller owns the buffer; state carries over from
// one read to the next.
typedef struct {
    uint8_t* buf;
    uint32_t cap;
    uint32_t len;
    bool esc;
    bool overflow;
    eFrameEscPolicy escPolicy;
    eFrameOverflowPolicy ovfPolicy;
} tFrameDecoder;

void FrameDecoderInit(tFrameDecoder* d, uint8_t* buf, uint32_t cap, eFrameEscPolicy escPolicy,
                      eFrameOverflowPolicy ovfPolicy);
// Feeds one byte. Returns true when it was the delimiter: the payload gathered
// since the last delimiter is d->buf[0..d->len) (possibly empty) and
// d->overflow tells whether it was truncated. The caller consumes it and then
// calls FrameDecoderReset.
bool FrameDecoderPut(tFrameDecoder* d, uint8_t byte);
void FrameDecoderReset(tFrameDecoder* d);
