/*
 * A small TCP server that plays one side of a framed link. A single thread, run(), waits on a wake
 * pipe and on one socket, feeds the received bytes to the frame decoder and hands each finished
 * frame to on_frame(), which records it and may reply. Callers on other threads change the
 * replies, send messages or wait for progress. What both sides share, such as client_, frames_ and
 * status_, is guarded by mu_, and cv_ signals new frames and new connections.
 */
#include "tests/sim/local_link/local_link_sim.h"

#include <arpa/inet.h>
#include <json-c/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "lib/frame_codec/frame_codec.h"

namespace {

constexpr uint16_t TYPE_JSON = 1;
constexpr uint16_t TYPE_KEEP_ALIVE = 2;
// The decoder's buffer holds the 4 header bytes as well, so 65531 bytes are left for a body.
constexpr uint32_t MAX_RAW = 65535;

// Returns the text of the "primative" key, or an empty string when the text does not parse or
// lacks the key. The result is copied before json_object_put(), because k and its characters
// belong to o.
std::string kind_of(const std::string& text)
{
    std::string kind;
    json_object* o = json_tokener_parse(text.c_str());
    json_object* k = nullptr;
    if (o != nullptr && json_object_object_get_ex(o, "primative", &k)) kind = json_object_get_string(k);
    json_object_put(o);
    return kind;
}

}  // namespace

LocalLinkSim::LocalLinkSim(uint16_t port)
{
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks the port, so getsockname() has to read it back after bind(). A
    // failure in any of these steps leaves listen_ at -1, which makes ok() false, and no thread is
    // started.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe(wake_) != 0) {
        close(listen_);
        listen_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because run() uses listen_ and wake_ at once.
    thread_ = std::thread([this] { run(); });
}

LocalLinkSim::~LocalLinkSim()
{
    // The flag comes before the byte: run() polls without a timeout, so the byte wakes it and the
    // flag then ends its loop. The sockets are closed only after the join, when the thread no
    // longer uses them.
    stop_ = true;
    if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) close(client_);
    if (listen_ >= 0) close(listen_);
    for (int fd : wake_) {
        if (fd >= 0) close(fd);
    }
}

// The header is the type and the body length, high byte first, so the body must fit a 16-bit
// length. For type 1 and "{}" the raw frame is 00 01 00 02 7B 7D. The output buffer starts at the
// encoder's maximum and is cut to the size used; an encoder error gives an empty result.
std::vector<uint8_t> LocalLinkSim::wire(uint16_t type, const std::string& body)
{
    std::vector<uint8_t> raw = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                                static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    raw.insert(raw.end(), body.begin(), body.end());
    std::vector<uint8_t> out(FrameEncodedMax(static_cast<uint32_t>(raw.size())));
    const int n =
        FrameEncode(raw.data(), static_cast<uint32_t>(raw.size()), out.data(), static_cast<uint32_t>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

void LocalLinkSim::set_snapshot(const std::vector<std::string>& messages)
{
    std::lock_guard<std::mutex> lock(mu_);
    snapshot_ = messages;
    // A status already set, by set_status() or an earlier snapshot, is kept.
    if (status_.empty()) {
        for (const std::string& m : messages) {
            if (kind_of(m) == "DevStatusUpdate") {
                status_ = m;
                break;
            }
        }
    }
}

// An unreadable file leaves the old snapshot in place. mu_ must not be held here, since
// set_snapshot() locks it.
bool LocalLinkSim::load_snapshot(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) messages.push_back(line);
    }
    set_snapshot(messages);
    return true;
}

void LocalLinkSim::set_status(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mu_);
    status_ = message;
}

void LocalLinkSim::set_silent(bool silent)
{
    std::lock_guard<std::mutex> lock(mu_);
    silent_ = silent;
}

// Only shuts the connection down: run() may be polling this descriptor, and closing it here would
// free its number for reuse.
void LocalLinkSim::close_client()
{
    std::lock_guard<std::mutex> lock(mu_);
    // The serving thread sees the end of stream and closes the socket.
    if (client_ >= 0) shutdown(client_, SHUT_RDWR);
}

bool LocalLinkSim::send_json(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mu_);
    return send_raw_locked(wire(TYPE_JSON, message));
}

// The caller must hold mu_, which keeps client_ open and stops two messages from mixing. send()
// may take only part of the bytes, hence the loop, and MSG_NOSIGNAL turns a vanished peer into an
// error instead of SIGPIPE.
bool LocalLinkSim::send_raw_locked(const std::vector<uint8_t>& bytes)
{
    if (client_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<LocalLinkSim::Frame> LocalLinkSim::frames()
{
    std::lock_guard<std::mutex> lock(mu_);
    return frames_;
}

// Counts frames since the start, over all clients, not since this call; false means the time ran
// out.
bool LocalLinkSim::wait_frames(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

int LocalLinkSim::connections()
{
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}

bool LocalLinkSim::wait_connections(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections_ >= count; });
}

void LocalLinkSim::record_to(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mu_);
    recordPath_ = path;
}

void LocalLinkSim::on_frame(const uint8_t* raw, uint32_t len)
{
    // The size is tested first so that the length bytes can be read. A frame 00 02 00 00 passes
    // with len 4 and length 0; one whose length disagrees is dropped unrecorded.
    if (len < 4 || len != 4u + (static_cast<uint32_t>(raw[2]) << 8 | raw[3])) return;
    const uint16_t type = static_cast<uint16_t>(raw[0] << 8 | raw[1]);
    Frame f{type, std::string(reinterpret_cast<const char*>(raw + 4), len - 4)};
    std::lock_guard<std::mutex> lock(mu_);
    if (!recordPath_.empty()) {
        // The temporary stream is closed at the end of this statement, so the line is in the file
        // before a waiter learns of the frame.
        std::ofstream(recordPath_, std::ios::app) << f.type << ' ' << f.body << '\n';
    }
    frames_.push_back(f);
    cv_.notify_all();
    if (silent_) return;
    if (type == TYPE_KEEP_ALIVE) {
        send_raw_locked(wire(TYPE_KEEP_ALIVE, ""));
    } else if (type == TYPE_JSON && !status_.empty() && kind_of(f.body) == "GetStatus") {
        send_raw_locked(wire(TYPE_JSON, status_));
    }
}

void LocalLinkSim::run()
{
    std::vector<uint8_t> rx(MAX_RAW);
    tFrameDecoder dec;
    FrameDecoderInit(&dec, rx.data(), MAX_RAW, FRAME_ESC_XOR_ANY, FRAME_OVF_TRUNCATE);
    uint8_t buf[65536];
    int fd = -1;
    while (!stop_) {
        // While a client is connected the listening socket is not polled, so the next client waits
        // in the backlog.
        pollfd pfd[2] = {{wake_[0], POLLIN, 0}, {fd >= 0 ? fd : listen_, POLLIN, 0}};
        if (poll(pfd, 2, -1) < 0 || (pfd[0].revents & POLLIN) != 0) continue;
        if (fd < 0) {
            fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Drops a half frame left by the previous client.
            FrameDecoderReset(&dec);
            std::lock_guard<std::mutex> lock(mu_);
            client_ = fd;
            connections_++;
            // The snapshot goes out under the same lock that publishes client_, so send_json()
            // cannot get ahead of it.
            if (!silent_) {
                for (const std::string& m : snapshot_) send_raw_locked(wire(TYPE_JSON, m));
            }
            cv_.notify_all();
            continue;
        }
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            std::lock_guard<std::mutex> lock(mu_);
            close(fd);
            // Closed and cleared under mu_, so a sender never sees a closed descriptor.
            client_ = fd = -1;
            continue;
        }
        // One recv() may bring several frames or a part of one; the decoder keeps its state
        // between calls.
        for (ssize_t i = 0; i < n; i++) {
            if (!FrameDecoderPut(&dec, buf[i])) continue;
            if (!dec.overflow) on_frame(dec.buf, dec.len);
            FrameDecoderReset(&dec);
        }
    }
}
