/*
 * Cuts a byte stream into payloads, puts a header before each and sends them by UDP to a multicast
 * group. The paced loops keep a schedule of absolute monotonic times, so time spent building and
 * sending a datagram does not add up to drift. Sending goes through emit() on the socket made by
 * open(), which must therefore succeed first. The loops look at stop_ once per round, so stop()
 * called from another thread takes effect after the current wait and send.
 */
#include "tests/sim/ts_sender/ts_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ts_sender {

namespace {

void put_le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_be16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

uint64_t now_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void sleep_until_ns(uint64_t t)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(t / 1000000000u);
    ts.tv_nsec = static_cast<long>(t % 1000000000u);
    // The deadline is absolute, so a sleep cut short by a signal resumes with the same value and
    // does not grow longer. A time already past returns at once, which lets a late sender catch
    // up.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

}  // namespace

std::vector<uint8_t> data_datagram(const uint8_t* payload, size_t size, int code)
{
    std::vector<uint8_t> d(kHeaderLen + size, 0);
    d[0] = 0x47;  // any flag but 90
    // A negative code leaves bytes 1 to 4 zero, so the datagram has neither markers nor code.
    if (code >= 0) {
        d[1] = d[2] = d[3] = 0xA5;
        d[4] = static_cast<uint8_t>(code);
    }
    put_le32(&d[8], 0xAEAEAEAEu);
    if (size > 0) memcpy(&d[kHeaderLen], payload, size);
    return d;
}

std::vector<uint8_t> description_datagram(uint16_t sessId, uint16_t fileIdx, const std::string& name)
{
    std::vector<uint8_t> d(kHeaderLen + 266, 0);
    d[0] = 90;
    put_be16(&d[kHeaderLen + 2], 1);  // information type
    put_be16(&d[kHeaderLen + 4], sessId);
    put_be16(&d[kHeaderLen + 6], fileIdx);
    // Both copies are cut to 125 bytes, so a zero follows each in the zero-filled body: the first
    // ends by offset 136 and the second, from 140, by 264 of 266.
    memcpy(&d[kHeaderLen + 12], name.data(), std::min<size_t>(name.size(), 125));
    memcpy(&d[kHeaderLen + 140], name.data(), std::min<size_t>(name.size(), 125));
    return d;
}

Sender::Sender(Options options) : o_(std::move(options)) {}

Sender::~Sender()
{
    if (fd_ >= 0) close(fd_);
}

bool Sender::open()
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        perror("ts_sender: socket");
        return false;
    }
    struct in_addr iface = {};
    inet_pton(AF_INET, o_.iface.c_str(), &iface);
    // Loopback lets receivers on this host get the datagrams; a TTL of 1 keeps routers from
    // forwarding them.
    unsigned char loop = 1, ttl = 1;
    int sndbuf = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
        perror("ts_sender: multicast options");
        return false;
    }
    return true;
}

bool Sender::send_raw(const std::vector<uint8_t>& datagram)
{
    return emit(datagram);
}

bool Sender::emit(const std::vector<uint8_t>& d)
{
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(o_.port);
    inet_pton(AF_INET, o_.group.c_str(), &to.sin_addr);
    return sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(d.size());
}

Stats Sender::send(const std::vector<uint8_t>& ts)
{
    Stats s;
    if (fd_ < 0 || o_.payload == 0) return s;
    // Nanoseconds between datagrams: 1316 bytes at 5000000 bit/s give 1316 * 8 * 10^9 / 5000000 =
    // 2105600. Header bytes are not counted, and a rate of 0 turns the waiting off.
    const uint64_t step = o_.bitRate == 0 ? 0 : o_.payload * 8 * 1000000000ull / o_.bitRate;
    const uint64_t descStep = o_.descriptionHz == 0 ? 0 : 1000000000ull / o_.descriptionHz;
    uint64_t next = now_ns(), nextDesc = next;
    int code = o_.bitRateCode;
    size_t index = 0;
    for (size_t off = 0; off < ts.size() && !stop_; off += o_.payload, ++index) {
        for (auto& c : o_.codeChanges) {
            if (c.at == index) code = c.code;
        }
        for (auto& g : o_.gaps) {
            // Moves the schedule itself, so the datagrams after the gap keep their spacing and do
            // not rush to make up for it.
            if (g.after == index) next += g.ms * 1000000ull;
        }
        if (step != 0) sleep_until_ns(next);
        next += step;
        if (descStep != 0 && now_ns() >= nextDesc) {
            s.descriptions += emit(description_datagram(o_.sessId, 0, "session")) ? 1 : 0;
            nextDesc += descStep;
        }
        size_t n = std::min(o_.payload, ts.size() - off);
        // Counting from 1, a value of 3 drops indexes 2, 5 and so on. The time slot is already
        // used up, so the loss leaves a hole in the pacing, and a datagram due for both dropping
        // and doubling is dropped.
        if (o_.dropEvery != 0 && (index + 1) % o_.dropEvery == 0) {
            ++s.dropped;
            continue;
        }
        std::vector<uint8_t> d = data_datagram(&ts[off], n, code);
        int copies = o_.duplicateEvery != 0 && (index + 1) % o_.duplicateEvery == 0 ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            if (emit(d)) {
                ++s.datagrams;
                s.payloadBytes += n;
            }
        }
    }
    return s;
}

Stats Sender::send_descriptions_only()
{
    Stats s;
    const uint64_t step = 1000000000ull / std::max(1u, o_.descriptionHz);
    uint64_t next = now_ns();
    while (!stop_ && fd_ >= 0) {
        sleep_until_ns(next);
        next += step;
        s.descriptions += emit(description_datagram(o_.sessId, 0, "session")) ? 1 : 0;
    }
    return s;
}

}  // namespace ts_sender
