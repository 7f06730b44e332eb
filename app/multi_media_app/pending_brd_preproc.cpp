// Pre-processing of broadcast video datagrams.
#include "app/multi_media_app/brd_preproc.h"

namespace {
uint32_t gLastBitRate = 0;
}

// Not built yet: the video pre-processing (descriptions, gain reports,
// relay); this one only tells data from the rest and sees bit-rate changes.
int TarvoVideoPreProcCallBack(uint8_t* revbuf, int revlen, int* pheaderLen)
{
    if (revbuf == nullptr || pheaderLen == nullptr) return -1;
    *pheaderLen = FRAME_HEADER_LEN;
    if (revlen < FRAME_HEADER_LEN || revbuf[0] == BRD_FLAG_STREAM_DESCR) return -1;
    uint32_t sequence = static_cast<uint32_t>(revbuf[8]) | static_cast<uint32_t>(revbuf[9]) << 8 |
                        static_cast<uint32_t>(revbuf[10]) << 16 | static_cast<uint32_t>(revbuf[11]) << 24;
    if (sequence != BRD_VIDEO_DATA_SEQUENCE) return -1;
    if (revbuf[1] == 0xA5 && revbuf[2] == 0xA5 && revbuf[3] == 0xA5 && revbuf[4] != gLastBitRate) {
        gLastBitRate = revbuf[4];
        return 1;
    }
    return 0;
}
