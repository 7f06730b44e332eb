// A local-link client for scripts: connects to 127.0.0.1:PORT, writes each
// HEX argument as one write (50 ms apart), then prints every frame received
// within MS milliseconds, one line each: the wire bytes in hex, the type and
// the body.
//   local_link_probe PORT MS [HEX ...]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lib/frame_codec/frame_codec.h"

namespace {

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

void print_frame(const std::vector<uint8_t>& wire, const uint8_t* raw, uint32_t len)
{
    for (uint8_t b : wire) printf("%02x", b);
    if (len >= 4) {
        printf(" type=%u body=%.*s", static_cast<unsigned>(raw[0] << 8 | raw[1]), static_cast<int>(len - 4),
               reinterpret_cast<const char*>(raw + 4));
    }
    printf("\n");
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: local_link_probe PORT MS [HEX ...]\n");
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(atoi(argv[1])));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        printf("Error:  cannot connect\n");
        return 1;
    }
    for (int i = 3; i < argc; i++) {
        if (i > 3) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<uint8_t> bytes = from_hex(argv[i]);
        if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) return 1;
    }
    std::vector<uint8_t> rx(65535), wire;
    tFrameDecoder dec;
    FrameDecoderInit(&dec, rx.data(), static_cast<uint32_t>(rx.size()), FRAME_ESC_STRICT, FRAME_OVF_TRUNCATE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(atoi(argv[2]));
    uint8_t buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            wire.push_back(buf[i]);
            if (!FrameDecoderPut(&dec, buf[i])) continue;
            // A delimiter closes the frame collected since the previous one.
            if (dec.len > 0) {
                print_frame(wire, dec.buf, dec.len);
                wire.clear();
            } else {
                wire.assign(1, 0x7E);  // it opens the next frame
            }
            FrameDecoderReset(&dec);
        }
    }
    close(fd);
    return 0;
}
