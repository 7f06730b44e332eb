#include "lib/frame_codec/frame_codec.h"

int FrameEncode(const uint8_t* payload, uint32_t len, uint8_t* out, uint32_t outSize)
{
    uint32_t n = 0;
    if (outSize < 2) return -1;
    out[n++] = FRAME_FLAG;
    for (uint32_t i = 0; i < len; i++) {
        uint8_t b = payload[i];
        if (b == FRAME_FLAG || b == FRAME_ESC) {
            if (n + 2 > outSize - 1) return -1;
            out[n++] = FRAME_ESC;
            out[n++] = (uint8_t)(b ^ FRAME_ESC_XOR);
        } else {
            if (n + 1 > outSize - 1) return -1;
            out[n++] = b;
        }
    }
    out[n++] = FRAME_FLAG;
    return (int)n;
}

void FrameDecoderInit(tFrameDecoder* d, uint8_t* buf, uint32_t cap, eFrameEscPolicy escPolicy,
                      eFrameOverflowPolicy ovfPolicy)
{
    d->buf = buf;
    d->cap = cap;
    d->escPolicy = escPolicy;
    d->ovfPolicy = ovfPolicy;
    FrameDecoderReset(d);
}

void FrameDecoderReset(tFrameDecoder* d)
{
    d->len = 0;
    d->esc = false;
    d->overflow = false;
}

bool FrameDecoderPut(tFrameDecoder* d, uint8_t byte)
{
    if (byte == FRAME_FLAG) {
        d->esc = false;
        return true;
    }
    switch (d->escPolicy) {
    case FRAME_ESC_PANEL:
        if (byte == FRAME_ESC) {
            d->esc = true;
            return false;
        }
        if (d->esc) {
            d->esc = false;
            byte ^= FRAME_ESC_XOR;
        }
        break;
    case FRAME_ESC_XOR_ANY:
        if (d->esc) {
            d->esc = false;
            byte ^= FRAME_ESC_XOR;
        } else if (byte == FRAME_ESC) {
            d->esc = true;
            return false;
        }
        break;
    case FRAME_ESC_STRICT:
        if (d->esc) {
            d->esc = false;
            if (byte == (FRAME_FLAG ^ FRAME_ESC_XOR)) {
                byte = FRAME_FLAG;
            } else if (byte == (FRAME_ESC ^ FRAME_ESC_XOR)) {
                byte = FRAME_ESC;
            } else {
                byte = FRAME_ESC;  // the following byte is lost
            }
        } else if (byte == FRAME_ESC) {
            d->esc = true;
            return false;
        }
        break;
    }
    if (d->len >= d->cap) {  // FRAME_OVF_TRUNCATE only: RESTART never stays full
        d->overflow = true;
        return false;
    }
    d->buf[d->len++] = byte;
    if (d->len >= d->cap && d->ovfPolicy == FRAME_OVF_RESTART) FrameDecoderReset(d);
    return false;
}
