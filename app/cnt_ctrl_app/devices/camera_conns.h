// The face camera's open connections and their request deadlines: a slow
// client is shut down at its deadline, and when every place is taken a new
// connection takes the place of the one nearest its deadline.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

class CameraConns {
   public:
    using Clock = std::chrono::steady_clock;

    CameraConns(int places, std::chrono::milliseconds deadline);

    // Takes a connection accepted at `now`; when every place is taken, the
    // connection nearest its deadline is shut down and leaves the table.
    void Admit(int fd, Clock::time_point now);
    // The connection is done: it is no longer shut down. Call before the
    // descriptor is closed.
    void Release(int fd);
    // Shuts down the connections whose deadline has passed; the time until
    // the next deadline, or -1 ms when none is open.
    std::chrono::milliseconds Expire(Clock::time_point now);

   private:
    struct Conn {
        int fd;
        Clock::time_point accepted;
    };
    const size_t places_;
    const std::chrono::milliseconds deadline_;
    std::mutex mu_;
    std::vector<Conn> conns_;  // oldest first
};
