// brd_sender FILE GROUP PORT [RATE [FRAME_CODE]]: sends a file of signed
// 16-bit little-endian stereo PCM as raw-PCM broadcast datagrams, paced.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/sim/brd_sender/brd_sender.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: brd_sender FILE GROUP PORT [RATE [FRAME_CODE]]\n");
        return 2;
    }
    BrdAudioFormat f;
    if (argc > 4) f.rate = static_cast<uint32_t>(strtoul(argv[4], nullptr, 10));
    if (argc > 5) f.frameCode = static_cast<uint8_t>(strtoul(argv[5], nullptr, 10));
    // Index 0 means the rate is not in the table. This also stops a rate argument without digits,
    // which strtoul turns into 0, before the division by f.rate below.
    if (brd_rate_index(f.rate) == 0 || f.frameCode < 8 || f.frameCode > 9) {
        fprintf(stderr, "Error:  rate must be one of the broadcast's, frame code 8 or 9\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "Error:  cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> pcm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BrdSender sender;
    if (!sender.open(argv[2], static_cast<uint16_t>(atoi(argv[3])))) {
        fprintf(stderr, "Error:  cannot send to %s:%s\n", argv[2], argv[3]);
        return 1;
    }
    std::vector<std::vector<uint8_t>> datagrams = brd_cut_pcm(f, pcm);
    // Playing time of one datagram: code 8 at 48000 Hz gives 256000000000 / 48000 = 5333333 ns,
    // with the fraction dropped.
    uint64_t frameNs = (1000000000ull << f.frameCode) / f.rate;
    size_t sent = sender.send_paced(datagrams, frameNs);
    printf("sent %zu datagrams\n", sent);
    // A datagram that could not be sent makes the exit status 1; an empty file sends zero of zero
    // and counts as success.
    return sent == datagrams.size() ? 0 : 1;
}
