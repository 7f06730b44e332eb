// The control panel on a pseudo-terminal: sends type reports, keys and raw
// bytes, answers the controller's type queries, and records every frame the
// controller sends.
#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PanelSim {
   public:
    // Opens a pseudo-terminal; when linkPath is not empty the slave is linked
    // there (e.g. $BOARD_ROOT/dev/ttyS1), replacing what was there.
    explicit PanelSim(const std::string& linkPath);
    ~PanelSim();
    PanelSim(const PanelSim&) = delete;
    PanelSim& operator=(const PanelSim&) = delete;

    bool ok() const { return master_ >= 0; }
    std::string slave_name() const { return slaveName_; }

    // The type the panel reports: 0 sends 01 80, others 02 80 type.
    void set_type(uint8_t type) { type_ = type; }
    // Answer every type query (01 00) with a type report (on by default).
    void set_answer_queries(bool on) { answer_ = on; }

    // Frames a payload ([N][cmd][data]) and sends it.
    void send_payload(const std::vector<uint8_t>& payload);
    // Sends bytes as they are (no framing).
    void send_raw(const std::vector<uint8_t>& bytes);
    void send_type_report() { send_payload(type_report()); }
    // Key event: 03 81 code pressed.
    void send_key(uint8_t code, bool pressed);

    // Payloads received so far (unescaped, without delimiters; empty frames
    // are not recorded).
    std::vector<std::vector<uint8_t>> frames();
    void clear();
    // Waits until at least count payloads have been recorded.
    bool wait_frames(size_t count, int timeoutMs);
    // Type queries seen.
    int queries() const { return queries_.load(); }
    // The line speed the controller set on its end.
    speed_t speed() const;

    // Called on the simulator's thread for every payload received.
    void set_on_frame(std::function<void(const std::vector<uint8_t>&)> cb);

    static std::vector<uint8_t> encode(const std::vector<uint8_t>& payload);
    static std::string hex(const std::vector<uint8_t>& bytes);

   private:
    std::vector<uint8_t> type_report() const;
    void run();
    void on_payload(const std::vector<uint8_t>& p);

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string link_;
    std::atomic<uint8_t> type_{0};
    std::atomic<bool> answer_{true};
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::mutex mu_;
    std::mutex writeMu_;
    std::condition_variable cv_;
    std::vector<std::vector<uint8_t>> frames_;
    std::function<void(const std::vector<uint8_t>&)> onFrame_;
    std::thread thread_;
};
