// The control panel under load, against the running controller of
// $BOARD_ROOT (attached to its panel port like the panel simulator):
//
//   panel_load keepalive SECONDS
//     answers the keep-alive queries and times the 5-second keep-alive (panel
//     command 0x31) for SECONDS; prints every interval in ms and a summary.
//   panel_load stream SECONDS --devid ID [--pid PID] [--min L] [--max L]
//     plays a PC on UDP that opens the device-to-PC channel to panel device
//     7 (port 8207), then streams device data (panel command 0xA4, L data
//     bytes, L drawn in [min, max], default 4..128) at the 115200-baud line
//     rate (10 bits a byte, the whole frame counted) for SECONDS; every frame
//     carries its number in its first 4 bytes and must reach the PC once, in
//     order, unchanged.
//     With --pid, the controller's CPU time over the stream.
//
// The last line is "result ok" or "result fail"; the exit status follows it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/panel/panel_sim.h"
#include "tests/sim/uart/uart_attach.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kCmdKeepAlive = 0x31;
constexpr uint8_t kCmdXconnReq = 0x25;
constexpr uint8_t kCmdXconnData = 0xA4;
constexpr uint8_t kCmdXconnState = 0xA5;
constexpr uint8_t kDev = 7;
constexpr uint8_t kLanConnect = 0xA1;
constexpr uint8_t kLanData = 0xA0;
constexpr uint16_t kP2pPort = 8207;
constexpr double kLineBytesPerSecond = 115200.0 / 10;

double ms_since(Clock::time_point t0, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

long cpu_ticks(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> w;
    size_t i = close + 2;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        w.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    // Fields 14 and 15 (utime, stime); w[0] is field 3.
    return w.size() > 13 ? std::atol(w[11].c_str()) + std::atol(w[12].c_str()) : -1;
}

// The panel on the board's port, answering queries, once the link runs at
// 115200 and the configuration push is over.
std::unique_ptr<PanelSim> attach_panel(UartAttachment* port)
{
    const char* root = getenv("BOARD_ROOT");
    if (root == nullptr || *root == '\0') {
        printf("Error:  BOARD_ROOT is not set\n");
        return nullptr;
    }
    const std::string sock = uart_socket_path(root, "/dev/ttyS1");
    const auto until = Clock::now() + std::chrono::seconds(30);
    std::string why;
    while (port->attach(sock, &why) != 0) {
        if (Clock::now() > until) {
            printf("Error:  cannot attach to the panel port: %s\n", why.c_str());
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto sim = std::make_unique<PanelSim>(port->take_master());
    sim->set_type(1);
    // A report that came before the port's speed was set is lost: report
    // again until the link has gone to 115200.
    while (sim->speed() != B115200) {
        if (Clock::now() > until) {
            printf("Error:  the link did not go to 115200\n");
            return nullptr;
        }
        sim->send_type_report();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The configuration push follows the next answered query.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return sim;
}

int keepalive(int seconds)
{
    UartAttachment port;
    auto sim = attach_panel(&port);
    if (!sim) return 1;
    std::mutex mu;
    std::vector<Clock::time_point> at;
    sim->set_on_frame([&](const std::vector<uint8_t>& p) {
        if (p.size() >= 2 && p[1] == kCmdKeepAlive) {
            std::lock_guard<std::mutex> lk(mu);
            at.push_back(Clock::now());
        }
    });
    printf("keep-alive timing for %d s\n", seconds);
    fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sim->set_on_frame(nullptr);
    std::lock_guard<std::mutex> lk(mu);
    double lo = 1e9, hi = 0, worst = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        const double d = ms_since(at[i - 1], at[i]);
        printf("interval %.1f\n", d);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        worst = std::max(worst, std::abs(d - 5000));
    }
    const size_t n = at.size() < 2 ? 0 : at.size() - 1;
    printf("keep-alive: %zu intervals, min %.1f ms, max %.1f ms, largest deviation from 5 s %.1f ms\n", n, lo, hi,
           worst);
    const bool ok = n >= static_cast<size_t>(seconds / 5 - 2) && n > 0;
    printf("result %s\n", ok ? "ok" : "fail");
    return ok ? 0 : 1;
}

// ---- the PC's end of the device-to-PC channel ------------------------------

std::vector<uint8_t> lan_frame(uint8_t cmd, const std::string& devId, const std::vector<uint8_t>& payload)
{
    const size_t n = 12 + payload.size();
    std::vector<uint8_t> f = {0x68, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0x68, cmd};
    f.insert(f.end(), devId.begin(), devId.end());
    f.insert(f.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (size_t i = 4; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f.push_back(sum);
    f.push_back(0x03);
    return f;
}

// Data bytes of frame seq: its number, then bytes that follow from it.
std::vector<uint8_t> frame_data(uint32_t seq, size_t len)
{
    std::vector<uint8_t> d(len);
    for (size_t i = 0; i < len; ++i) d[i] = static_cast<uint8_t>(i < 4 ? seq >> (8 * i) : seq * 31 + i);
    return d;
}

struct Stats {
    std::atomic<uint64_t> got{0}, corrupt{0}, outOfOrder{0}, dup{0};
    std::atomic<int64_t> last{-1};
};

void pc_receive(int fd, const std::vector<size_t>* lens, std::mutex* lensMu, Stats* st, std::atomic<bool>* stop)
{
    uint8_t buf[2048];
    while (!*stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 15 + 3 + 2 || buf[4] != kLanData || buf[15] != kDev) continue;
        const size_t len = buf[17] | static_cast<size_t>(buf[16]) << 8;
        if (static_cast<size_t>(n) != 15 + 3 + len + 2 || len < 4) {
            st->corrupt++;
            continue;
        }
        const uint32_t seq = buf[18] | buf[19] << 8 | buf[20] << 16 | static_cast<uint32_t>(buf[21]) << 24;
        size_t want = 0;
        {
            std::lock_guard<std::mutex> lk(*lensMu);
            want = seq < lens->size() ? (*lens)[seq] : 0;
        }
        if (want != len || frame_data(seq, len) != std::vector<uint8_t>(buf + 18, buf + 18 + len)) {
            st->corrupt++;
            continue;
        }
        const int64_t prev = st->last.load();
        if (static_cast<int64_t>(seq) == prev) {
            st->dup++;
        } else if (static_cast<int64_t>(seq) < prev) {
            st->outOfOrder++;
        }
        st->last = std::max<int64_t>(prev, seq);
        st->got++;
    }
}

int stream(int seconds, const std::string& devId, int pid, size_t minLen, size_t maxLen)
{
    if (devId.size() != 10) {
        printf("Error:  --devid takes the ten-character device id\n");
        return 2;
    }
    UartAttachment port;
    auto sim = attach_panel(&port);
    if (!sim) return 1;
    // The panel device accepts the channel when asked.
    std::atomic<int> requests{0};
    sim->set_on_frame([&](const std::vector<uint8_t>& p) {
        if (p.size() == 4 && p[1] == kCmdXconnReq && p[2] == kDev) {
            requests++;
            sim->send_payload({3, kCmdXconnState, kDev, 2});
        }
    });
    const int pc = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int big = 8 << 20;
    setsockopt(pc, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    socklen_t al = sizeof a;
    if (bind(pc, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(pc, reinterpret_cast<sockaddr*>(&a), &al) != 0) {
        perror("panel_load: PC socket");
        return 1;
    }
    const uint16_t pcPort = ntohs(a.sin_port);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(kP2pPort);
    // Ask for the channel until the controller says it is open (its port
    // task starts a second after the program).
    const auto until = Clock::now() + std::chrono::seconds(30);
    bool open = false;
    const auto req =
        lan_frame(kLanConnect, devId, {kDev, 1, static_cast<uint8_t>(pcPort >> 8), static_cast<uint8_t>(pcPort)});
    while (!open && Clock::now() < until) {
        sendto(pc, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p{pc, POLLIN, 0};
        uint8_t buf[256];
        if (poll(&p, 1, 500) == 1) {
            const ssize_t n = recv(pc, buf, sizeof buf, 0);
            open = n >= 19 && buf[4] == kLanConnect && buf[15] == kDev && buf[16] == 2;
        }
    }
    if (!open) {
        printf("Error:  the channel did not open (%d requests at the panel)\n", requests.load());
        return 1;
    }
    sim->set_on_frame(nullptr);

    std::vector<size_t> lens;
    lens.reserve(static_cast<size_t>(seconds) * 3000);
    std::mutex lensMu;
    Stats st;
    std::atomic<bool> stop{false};
    std::thread rx(pc_receive, pc, &lens, &lensMu, &st, &stop);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<size_t> pick(std::max<size_t>(minLen, 4), std::min<size_t>(maxLen, 128));

    const long t0 = pid > 0 ? cpu_ticks(pid) : 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    double wire = 0;
    uint32_t seq = 0;
    double worstLate = 0;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        const size_t len = pick(rng);
        {
            std::lock_guard<std::mutex> lk(lensMu);
            lens.push_back(len);
        }
        std::vector<uint8_t> payload = {static_cast<uint8_t>(len + 2), kCmdXconnData, kDev};
        const auto d = frame_data(seq, len);
        payload.insert(payload.end(), d.begin(), d.end());
        const auto bytes = PanelSim::encode(payload);
        // Frame i leaves when the line has carried the frames before it.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(wire / kLineBytesPerSecond));
        if (due > now) {
            std::this_thread::sleep_until(due);
        } else {
            worstLate = std::max(worstLate, ms_since(due, now));
        }
        sim->send_raw(bytes);
        wire += static_cast<double>(bytes.size());
        ++seq;
    }
    const double secs = ms_since(start, Clock::now()) / 1000;
    const long t1 = pid > 0 ? cpu_ticks(pid) : 0;
    // The last frames on their way.
    const auto drain = Clock::now() + std::chrono::seconds(5);
    while (st.got < seq && Clock::now() < drain) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    rx.join();
    close(pc);

    const uint64_t lost = seq - std::min<uint64_t>(seq, st.got);
    printf(
        "stream: %u frames (%.0f bytes on the line, %.0f bytes/s, %.0f frames/s, data %zu..%zu bytes) in %.1f s;"
        " the sender was at most %.1f ms behind the line\n",
        seq, wire, wire / secs, seq / secs, std::max<size_t>(minLen, 4), std::min<size_t>(maxLen, 128), secs,
        worstLate);
    printf("at the PC: %lu received, %lu lost, %lu corrupt, %lu duplicated, %lu out of order\n",
           static_cast<unsigned long>(st.got.load()), static_cast<unsigned long>(lost),
           static_cast<unsigned long>(st.corrupt.load()), static_cast<unsigned long>(st.dup.load()),
           static_cast<unsigned long>(st.outOfOrder.load()));
    if (pid > 0) {
        const double cpu = static_cast<double>(t1 - t0) / sysconf(_SC_CLK_TCK);
        printf("controller CPU over the stream: %.2f s in %.1f s, %.1f %% of a core\n", cpu, secs, 100 * cpu / secs);
    }
    const bool ok = seq > 0 && lost == 0 && st.corrupt == 0 && st.dup == 0 && st.outOfOrder == 0;
    printf("result %s\n", ok ? "ok" : "fail");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr,
                "usage: panel_load keepalive SECONDS\n"
                "       panel_load stream SECONDS --devid ID [--pid PID] [--min L] [--max L]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int seconds = atoi(argv[2]);
    std::string devId;
    int pid = 0;
    size_t minLen = 4, maxLen = 128;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--devid") {
            devId = argv[i + 1];
        } else if (o == "--pid") {
            pid = atoi(argv[i + 1]);
        } else if (o == "--min") {
            minLen = static_cast<size_t>(atoi(argv[i + 1]));
        } else if (o == "--max") {
            maxLen = static_cast<size_t>(atoi(argv[i + 1]));
        }
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (mode == "keepalive") return keepalive(seconds);
    if (mode == "stream") return stream(seconds, devId, pid, minLen, maxLen);
    fprintf(stderr, "panel_load: unknown mode %s\n", mode.c_str());
    return 2;
}
