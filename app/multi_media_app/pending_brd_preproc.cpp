// Not built yet: the broadcast pre-processing. Until it lands, raw-PCM data
// datagrams are taken as they are (no description, gain, relay or CELT).
#include <sys/socket.h>

#include <poll.h>

#include <cstring>

#include "app/multi_media_app/brd_preproc.h"

namespace {

const int kRates[7] = {0, 8000, 16000, 22050, 32000, 44100, 48000};

}  // namespace

int TarvoAudioPreProcCallBack(uint8_t* revbuf, int revlen, int* pSimpRate, uint8_t* pPcmData, int /*sock*/,
                              int* frameSize)
{
    if (revbuf == nullptr || pSimpRate == nullptr || pPcmData == nullptr || frameSize == nullptr) return -1;
    if (revlen < 16 || revlen > 4096) return -1;
    int datLen = revbuf[6] | revbuf[7] << 8;
    int code = revbuf[1];
    int rate = revbuf[2];
    if (revbuf[0] != 10 || revbuf[3] != 2 || revbuf[4] != 3 || revlen != datLen + 16) return -1;
    if (code < 8 || code > 10 || rate < 1 || rate > 6) return -1;
    *pSimpRate = kRates[rate];
    memcpy(pPcmData, revbuf + 16, static_cast<size_t>(datLen));
    *frameSize = code;
    return datLen == 4 << code ? datLen : -1;
}

void FlushSocket(int sock)
{
    uint8_t scrap[256];
    struct pollfd p = {sock, POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
        if (recv(sock, scrap, sizeof scrap, 0) < 0) break;
    }
}
