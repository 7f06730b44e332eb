// The PN532 reader's bytes as the box carries them: panel command 0x84
// payloads through the panel-command dispatcher to the loopback socket and the
// bridge into libnfc's terminal, and what libnfc writes to the terminal out
// through the bridge as 0x28 commands on the panel port. Both directions must
// arrive byte for byte, the 0x28 commands at most 128 bytes each. libnfc
// itself is not run: the target plays it on the terminal.
//
// Input: records of [kind][length][bytes]; kind bit 0: a panel payload
// (its count byte set to the length, command 0x84, then the bytes, whose first
// is the embedded block's length) or bytes written by "libnfc". Runs in a
// network namespace of its own, with loopback up, so port 6789 is ours.
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "fuzz/fuzz_support.h"
#include "lib/frame_codec/frame_codec.h"
#include "platform/sys/sys.h"

namespace {

int g_nfc = -1;    // libnfc's side of the terminal
int g_panel = -1;  // the panel's side of the panel port
uint8_t g_frameBuf[PANEL_PAYLOAD_MAX + 1];
tFrameDecoder g_decoder;

int open_raw(const char* path)
{
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::abort();
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// The panel port's slave at the board's /dev/ttyS1; returns the master.
int panel_port()
{
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) std::abort();
    mkdir(board_path("/dev").c_str(), 0755);
    unlink(board_path("/dev/ttyS1").c_str());
    if (symlink(ptsname(m), board_path("/dev/ttyS1").c_str()) != 0) std::abort();
    if (PanelLinkOpenPort() != 0) std::abort();
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    return m;
}

// The 0x28 commands in the panel port's bytes: their PN532 bytes appended to
// out in order.
void unframe(const uint8_t* wire, size_t n, std::vector<uint8_t>* out)
{
    for (size_t i = 0; i < n; ++i) {
        if (!FrameDecoderPut(&g_decoder, wire[i])) continue;
        const uint8_t* f = g_decoder.buf;
        const uint32_t len = g_decoder.len;
        if (len == 0) continue;  // between two frames
        // [N][0x28][count][bytes]
        if (len < 3 || f[0] + 1u != len || f[1] != 0x28 || f[2] + 3u != len || f[2] > PANEL_PN532_DATA_MAX) {
            std::abort();
        }
        out->insert(out->end(), f + 3, f + len);
        FrameDecoderReset(&g_decoder);
    }
}

// What libnfc writes: all of it. A write to the terminal may be interrupted by
// the fuzzer's timer signal; the bridge is idle meanwhile, so the terminal
// never lacks room for these few bytes.
void write_terminal(const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(g_nfc, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) std::abort();
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Steps the bridge and reads fd until want bytes came (unframed on the panel
// port), or until nothing has come for half a second.
std::vector<uint8_t> collect(int fd, size_t want, bool framed)
{
    std::vector<uint8_t> got;
    for (int idle = 0; idle <= 25;) {
        Pn532BridgeStep(0);
        uint8_t buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            if (framed) {
                unframe(buf, static_cast<size_t>(n), &got);
            } else {
                got.insert(got.end(), buf, buf + n);
            }
            idle = 0;
            continue;
        }
        if (got.size() >= want) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) == 0) ++idle;
    }
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_own_network("pn532");
    fuzz_board_root();
    const std::string term = Pn532BridgeOpen();
    if (term.empty()) std::abort();
    g_nfc = open_raw(term.c_str());
    g_panel = panel_port();
    FrameDecoderInit(&g_decoder, g_frameBuf, sizeof g_frameBuf, FRAME_ESC_PANEL, FRAME_OVF_RESTART);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    while (in.left() > 0) {
        const uint8_t kind = in.byte();
        size_t got = 0;
        // A panel payload's count byte holds at most 255: 253 bytes after
        // the count and the command.
        const uint8_t len = in.byte();
        const uint8_t* bytes = in.take((kind & 1) == 0 && len > 253 ? 253 : len, &got);
        if ((kind & 1) == 0) {
            // A panel payload of command 0x84.
            std::vector<uint8_t> pl(got + 2);
            pl[0] = static_cast<uint8_t>(got + 1);
            pl[1] = PANEL_RX_PN532_REPLY;
            if (got != 0) memcpy(pl.data() + 2, bytes, got);
            size_t want = 0;
            if (got >= 1 && bytes[0] != 0 && bytes[0] <= got - 1) want = bytes[0];
            process_msg(pl.data(), static_cast<uint32_t>(pl.size()));
            const std::vector<uint8_t> seen = collect(g_nfc, want, false);
            if (seen.size() != want || (want != 0 && memcmp(seen.data(), bytes + 1, want) != 0)) std::abort();
        } else if (got != 0) {
            // libnfc writes to the terminal.
            write_terminal(bytes, got);
            const std::vector<uint8_t> sent = collect(g_panel, got, true);
            if (sent.size() != got || memcmp(sent.data(), bytes, got) != 0) std::abort();
        }
    }
    return 0;
}
