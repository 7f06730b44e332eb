// Broadcast datagrams of arbitrary bytes through the video and audio
// pre-processing callbacks, with the relay on (to a socket of the target's own
// network namespace). Input: one byte choosing the callback (even video, odd
// audio; bit 1 asks the audio callback for a lost frame after the datagram),
// then the datagram, copied into a receive buffer that holds stale bytes
// behind it, as the plug-ins' buffers do.
#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/store/brd_session_info.h"
#include "app/multi_media_app/brd_preproc.h"
#include "app/multi_media_app/brd_receiver.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("brd_preproc");
    fuzz_board_root();
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fwd_addr = to;
    video_fwd_addr = to;
    fwd_socket = socket(AF_INET, SOCK_DGRAM, 0);
    video_fwd_socket = socket(AF_INET, SOCK_DGRAM, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t mode = in.byte();
    static uint8_t buf[BRD_AUDIO_DGRAM_MAX + 64];
    static uint8_t pcm[BRD_PCM_BUF_LEN];
    memset(buf, 0xA5, sizeof buf);
    size_t len = in.left() < sizeof buf ? in.left() : sizeof buf;
    memcpy(buf, in.rest(), len);
    if ((mode & 1) == 0) {
        int hdr = 0;
        TarvoVideoPreProcCallBack(buf, static_cast<int>(len), &hdr);
    } else {
        int rate = 0;
        int frameSize = 0;
        TarvoAudioPreProcCallBack(buf, static_cast<int>(len), &rate, pcm, -1, &frameSize);
        if ((mode & 2) != 0) TarvoAudioPreProcCallBack(nullptr, 0, &rate, pcm, -1, &frameSize);
    }
    return 0;
}
