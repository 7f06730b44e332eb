// A stand-in for the main program's side of the local link, for tests of the
// open-API service alone: listens on 127.0.0.1 (port 18000 by default), serves
// one client at a time, answers keep-alives and "GetStatus", sends a recorded
// snapshot to each new client, records every frame, and can go silent or
// close the client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalLinkSim {
   public:
    struct Frame {
        uint16_t type;
        std::string body;
    };

    // Port 0 picks a free one (see port()).
    explicit LocalLinkSim(uint16_t port = 18000);
    ~LocalLinkSim();
    LocalLinkSim(const LocalLinkSim&) = delete;
    LocalLinkSim& operator=(const LocalLinkSim&) = delete;

    bool ok() const { return listen_ >= 0; }
    uint16_t port() const { return port_; }

    // JSON messages sent, in order, to every client right after it connects.
    void set_snapshot(const std::vector<std::string>& messages);
    // Reads a snapshot file: one JSON message per line, empty lines skipped.
    bool load_snapshot(const std::string& path);
    // The answer to "GetStatus"; by default the snapshot's first
    // "DevStatusUpdate".
    void set_status(const std::string& message);
    // Silent: frames are recorded but nothing is answered or sent.
    void set_silent(bool silent);
    // Closes the connected client, if any; the next one is then accepted.
    void close_client();
    // Sends one JSON message to the client; false when none is connected.
    bool send_json(const std::string& message);

    // Frames received so far, escapes undone, size-checked.
    std::vector<Frame> frames();
    bool wait_frames(size_t count, int timeoutMs);
    // Clients accepted so far.
    int connections();
    bool wait_connections(int count, int timeoutMs);
    // Appends every received frame to this file, one line each: the type, a
    // space, the body.
    void record_to(const std::string& path);

    // The wire form of a raw frame (type, length, body).
    static std::vector<uint8_t> wire(uint16_t type, const std::string& body);

   private:
    void run();
    void on_frame(const uint8_t* raw, uint32_t len);
    bool send_raw_locked(const std::vector<uint8_t>& bytes);

    int listen_ = -1;
    uint16_t port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};

    std::mutex mu_;
    std::condition_variable cv_;
    int client_ = -1;
    bool silent_ = false;
    int connections_ = 0;
    std::vector<std::string> snapshot_;
    std::string status_;
    std::vector<Frame> frames_;
    std::string recordPath_;
};
