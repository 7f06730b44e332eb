/*
 * Plays the charging stand as a Unix seqpacket server with one background thread. That thread
 * polls whichever of the listening and connected descriptors are open, accepts clients, records
 * what they send and emits the idle packet, while other threads plug, unplug, send and read the
 * log. Both descriptors are atomics where -1 means closed; mu_ guards the log and the callbacks,
 * and sendMu_ keeps the connection from being closed while it is in use. Callbacks run with
 * neither lock held, so they can send or read the log themselves.
 */
#include "tests/sim/charge_stub/charge_stub_sim.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/sim/panel/panel_sim.h"

namespace {
constexpr int kIdleMs = 500;
constexpr int kPollMs = 20;
}  // namespace

ChargeStubSim::ChargeStubSim(std::string sockPath) : path_(std::move(sockPath))
{
    thread_ = std::thread([this] { run(); });
}

ChargeStubSim::~ChargeStubSim()
{
    // The loop tests this flag once per pass, so it notices within about one poll timeout. Joining
    // first means the loop no longer uses the descriptors when unplug closes them.
    stop_ = true;
    thread_.join();
    unplug();
}

bool ChargeStubSim::plug()
{
    if (plugged()) return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) return false;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    // A socket file left at this path would make bind fail.
    unlink(path_.c_str());
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    listen_ = fd;
    return true;
}

void ChargeStubSim::unplug()
{
    // The exchange hands the descriptor to one caller, so a repeated unplug gets -1 and does not
    // close or unlink twice.
    int fd = listen_.exchange(-1);
    if (fd >= 0) {
        close(fd);
        unlink(path_.c_str());
    }
    drop_conn(true);
}

void ChargeStubSim::set_fail(bool on)
{
    fail_ = on;
    if (on) drop_conn(true);
}

void ChargeStubSim::drop_conn(bool tell)
{
    {
        std::lock_guard<std::mutex> lk(sendMu_);
        int fd = conn_.exchange(-1);
        if (fd < 0) return;
        close(fd);
    }
    // Reported on the thread that called drop_conn, after sendMu_ is released, so the callback may
    // call send.
    if (tell) event("closed");
}

void ChargeStubSim::event(const std::string& what)
{
    std::function<void(const std::string&)> cb;
    {
        std::lock_guard<std::mutex> lk(mu_);
        // Copied out because a callback that calls packets() under mu_ would deadlock.
        cb = onEvent_;
    }
    if (cb) cb(what);
}

bool ChargeStubSim::send(const std::vector<uint8_t>& packet)
{
    std::lock_guard<std::mutex> lk(sendMu_);
    int fd = conn_.load();
    if (fd < 0) return false;
    return ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
}

bool ChargeStubSim::send_payload(const std::vector<uint8_t>& payload)
{
    return send(PanelSim::encode(payload));
}

std::vector<std::vector<uint8_t>> ChargeStubSim::packets()
{
    std::lock_guard<std::mutex> lk(mu_);
    return packets_;
}

void ChargeStubSim::clear()
{
    std::lock_guard<std::mutex> lk(mu_);
    packets_.clear();
}

bool ChargeStubSim::wait_packets(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lk(mu_);
    // The count is tested before sleeping, so packets already recorded satisfy it at once; false
    // means the time ran out with fewer.
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return packets_.size() >= count; });
}

void ChargeStubSim::set_on_packet(std::function<void(const std::vector<uint8_t>&)> cb)
{
    std::lock_guard<std::mutex> lk(mu_);
    onPacket_ = std::move(cb);
}

void ChargeStubSim::set_on_event(std::function<void(const std::string&)> cb)
{
    std::lock_guard<std::mutex> lk(mu_);
    onEvent_ = std::move(cb);
}

void ChargeStubSim::run()
{
    auto lastIdle = std::chrono::steady_clock::now();
    while (!stop_) {
        int lfd = listen_.load();
        int cfd = conn_.load();
        pollfd p[2];
        int n = 0;
        if (lfd >= 0) p[n++] = {lfd, POLLIN, 0};
        if (cfd >= 0) p[n++] = {cfd, POLLIN, 0};
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        if (poll(p, n, kPollMs) < 0) continue;
        for (int i = 0; i < n; i++) {
            if (p[i].revents == 0) continue;
            if (p[i].fd == lfd) {
                int c = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                opens_++;
                if (fail_) {
                    close(c);
                    event("opened");
                    event("closed");
                    continue;
                }
                // One client at a time: a new one replaces the old, whose "closed" is reported
                // before the new "opened".
                drop_conn(true);
                conn_ = c;
                event("opened");
            } else if (p[i].fd == cfd) {
                uint8_t buf[4096];
                ssize_t got = -1;
                {
                    // The descriptor may have been closed (and its number
                    // reused) since the poll.
                    std::lock_guard<std::mutex> lk(sendMu_);
                    if (conn_.load() == cfd) got = recv(cfd, buf, sizeof buf, MSG_DONTWAIT);
                }
                if (got <= 0) {
                    // Zero is taken as the peer having closed. A result of -1, which includes a
                    // connection that changed since the poll, leaves conn_ alone.
                    if (got == 0) drop_conn(true);
                    continue;
                }
                std::vector<uint8_t> pkt(buf, buf + got);
                std::function<void(const std::vector<uint8_t>&)> cb;
                {
                    std::lock_guard<std::mutex> lk(mu_);
                    packets_.push_back(pkt);
                    cb = onPacket_;
                }
                cv_.notify_all();
                if (cb) cb(pkt);
            }
        }
        auto now = std::chrono::steady_clock::now();
        // Tested once per pass, so the gap can exceed 500 ms by about a poll timeout. With no
        // client the send just returns false.
        if (now - lastIdle >= std::chrono::milliseconds(kIdleMs)) {
            lastIdle = now;
            if (!silent_) send({0x7E, 0x7E});
        }
    }
}
