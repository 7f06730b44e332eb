/*
 * Turns 16-bit stereo PCM into fixed-size audio datagrams and sends them over UDP on a monotonic
 * schedule. The cutter puts a header, with the rate turned into its table index, before each slice
 * of PCM; the paced sender then passes the resulting list one by one to the plain send. Opening
 * must succeed before either send, because it creates the socket and stores the destination
 * address. The building functions keep no state, so datagrams can be made without a socket.
 */
#include "tests/sim/brd_sender/brd_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

// The position here is the value of the header's rate byte; slot 0 stands for a rate that is not
// listed, so the lookup starts at 1.
const uint32_t kRates[7] = {0, 8000, 16000, 22050, 32000, 44100, 48000};

}  // namespace

uint8_t brd_rate_index(uint32_t hz)
{
    for (uint8_t i = 1; i < 7; ++i) {
        if (kRates[i] == hz) return i;
    }
    return 0;
}

std::vector<uint8_t> brd_audio_header(const BrdAudioFormat& f, uint16_t datLen)
{
    std::vector<uint8_t> h(16, 0);
    h[0] = 10;
    h[1] = f.frameCode;
    h[2] = brd_rate_index(f.rate);
    h[3] = 2;
    h[4] = f.coding;
    h[5] = static_cast<uint8_t>(f.gain);
    h[6] = static_cast<uint8_t>(datLen & 0xFF);
    h[7] = static_cast<uint8_t>(datLen >> 8);
    for (int i = 0; i < 4; ++i) h[12 + i] = static_cast<uint8_t>(f.reserved >> (8 * i));
    return h;
}

std::vector<std::vector<uint8_t>> brd_cut_pcm(const BrdAudioFormat& f, const std::vector<uint8_t>& pcm)
{
    // Four bytes per stereo sample frame: frameCode 8 gives 4 << 8 = 1024 payload bytes for 256
    // sample frames.
    const size_t bytes = static_cast<size_t>(4) << f.frameCode;
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at < pcm.size(); at += bytes) {
        std::vector<uint8_t> d = brd_audio_header(f, static_cast<uint16_t>(bytes));
        size_t n = std::min(bytes, pcm.size() - at);
        d.insert(d.end(), pcm.begin() + static_cast<long>(at), pcm.begin() + static_cast<long>(at + n));
        // The header already states the full length, so a short last slice must be filled up to
        // it. Empty input gives no datagrams.
        d.resize(16 + bytes, 0);
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<uint8_t> brd_tone(uint32_t rate, double hz, double seconds)
{
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<uint8_t> pcm(frames * 4);
    for (size_t i = 0; i < frames; ++i) {
        int16_t v =
            static_cast<int16_t>(std::lround(8192.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
        uint16_t u = static_cast<uint16_t>(v);
        for (int c = 0; c < 2; ++c) {
            pcm[i * 4 + c * 2] = static_cast<uint8_t>(u & 0xFF);
            pcm[i * 4 + c * 2 + 1] = static_cast<uint8_t>(u >> 8);
        }
    }
    return pcm;
}

BrdSender::~BrdSender()
{
    if (fd_ >= 0) close(fd_);
}

bool BrdSender::open(const std::string& group, uint16_t port)
{
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, group.c_str(), &a.sin_addr) != 1) return false;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    unsigned char loop = 1;
    unsigned char ttl = 1;
    setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    addr_.assign(reinterpret_cast<uint8_t*>(&a), reinterpret_cast<uint8_t*>(&a) + sizeof a);
    return true;
}

bool BrdSender::send(const std::vector<uint8_t>& datagram)
{
    if (fd_ < 0) return false;
    return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const struct sockaddr*>(addr_.data()),
                  static_cast<socklen_t>(addr_.size())) == static_cast<ssize_t>(datagram.size());
}

size_t BrdSender::send_paced(const std::vector<std::vector<uint8_t>>& datagrams, uint64_t frameNs,
                             const std::atomic<bool>* stop)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    size_t sent = 0;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        if (stop != nullptr && stop->load()) break;
        // Counted from start.tv_sec, so the division below carries whole seconds: tv_nsec
        // 900000000 with i = 20 and 5333333 ns per frame gives 1006666660, due one second on at
        // 6666660 ns.
        uint64_t at = static_cast<uint64_t>(start.tv_nsec) + i * frameNs;
        struct timespec due;
        due.tv_sec = start.tv_sec + static_cast<time_t>(at / 1000000000u);
        due.tv_nsec = static_cast<long>(at % 1000000000u);
        // A signal can end the sleep early; the deadline is absolute, so sleeping again does not
        // lengthen the wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
        }
        if (send(datagrams[i])) ++sent;
    }
    return sent;
}
