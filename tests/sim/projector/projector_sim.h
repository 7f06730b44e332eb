// A projector (or HDBaseT receiver) on a pseudo-terminal: records every byte
// the controller writes to the projector port, and can answer with bytes.
#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ProjectorSim {
   public:
    // Opens a pseudo-terminal; when linkPath is not empty the slave is linked
    // there (e.g. $BOARD_ROOT/dev/ttyS2), replacing what was there.
    explicit ProjectorSim(const std::string& linkPath);
    // Plays the projector on the master side of a port that a simulated board
    // keeps (see UartAttachment); the object closes it.
    static ProjectorSim* on_master(int masterFd);
    ~ProjectorSim();
    ProjectorSim(const ProjectorSim&) = delete;
    ProjectorSim& operator=(const ProjectorSim&) = delete;

    bool ok() const { return master_ >= 0; }

    // Bytes received so far.
    std::vector<uint8_t> bytes();
    // Waits until bytes stop arriving for quietMs; returns what arrived since
    // the last take and forgets it. firstMs, when given, gets the monotonic
    // time (ms) at which the first of those bytes was read.
    std::vector<uint8_t> take(int quietMs = 30, uint64_t* firstMs = nullptr);
    // Like take, but instead of waiting for quiet sends a marker through the
    // slave that queues behind what the controller wrote, and returns what
    // came before it: the written bytes may reach the master long after the
    // write on a loaded machine. Only with a slave of its own (linkPath
    // constructor); ok false when the marker did not come in timeoutMs.
    std::vector<uint8_t> take_written(int timeoutMs = 10000, bool* ok = nullptr);
    void clear();
    // Waits until at least count bytes have been received.
    bool wait_bytes(size_t count, int timeoutMs);

    // 0x7E-delimited frames in the bytes received (unescaped payloads).
    static std::vector<std::vector<uint8_t>> frames_of(const std::vector<uint8_t>& bytes);
    static std::string hex(const std::vector<uint8_t>& bytes);

    // Line settings the controller set on its end.
    speed_t speed() const;
    tcflag_t cflag() const;

    // Sends bytes to the controller.
    void send(const std::vector<uint8_t>& bytes);

   private:
    ProjectorSim() = default;
    void run();
    // Bytes written by the controller that the reader thread has not stored yet.
    bool pending() const;

    int master_ = -1;
    int slave_ = -1;
    std::string link_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<uint8_t> bytes_;
    size_t taken_ = 0;
    uint64_t lastRx_ = 0;
    uint64_t firstRx_ = 0;  // first byte after the last take
    std::thread thread_;
};
