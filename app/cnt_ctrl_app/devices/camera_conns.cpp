// The face camera's connection table. A connection is shut down (not closed)
// so that its own thread, blocked in a receive, sees the end and closes the
// descriptor itself; it leaves the table first, so a shut-down descriptor is
// never one already closed and reused.
#include "app/cnt_ctrl_app/devices/camera_conns.h"

#include <sys/socket.h>

#include <algorithm>

CameraConns::CameraConns(int places, std::chrono::milliseconds deadline)
    : places_(static_cast<size_t>(places)), deadline_(deadline)
{
}

void CameraConns::Admit(int fd, Clock::time_point now)
{
    std::lock_guard<std::mutex> lk(mu_);
    if (conns_.size() >= places_) {
        // All share one deadline length: the oldest is nearest its deadline.
        // Its thread still reads what had arrived before the shutdown.
        shutdown(conns_.front().fd, SHUT_RDWR);
        conns_.erase(conns_.begin());
    }
    conns_.push_back({fd, now});
}

void CameraConns::Release(int fd)
{
    std::lock_guard<std::mutex> lk(mu_);
    auto it = std::find_if(conns_.begin(), conns_.end(), [fd](const Conn& c) { return c.fd == fd; });
    if (it != conns_.end()) conns_.erase(it);
}

std::chrono::milliseconds CameraConns::Expire(Clock::time_point now)
{
    std::lock_guard<std::mutex> lk(mu_);
    while (!conns_.empty() && conns_.front().accepted + deadline_ <= now) {
        shutdown(conns_.front().fd, SHUT_RDWR);
        conns_.erase(conns_.begin());
    }
    if (conns_.empty()) return std::chrono::milliseconds(-1);
    // Rounded up, so that a wait of this length reaches the deadline.
    return std::chrono::ceil<std::chrono::milliseconds>(conns_.front().accepted + deadline_ - now);
}
