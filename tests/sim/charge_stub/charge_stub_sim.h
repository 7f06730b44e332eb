// The microphone charging stand on the simulated board's USB socket
// ($BOARD_ROOT/run/chargestub.sock, SOCK_SEQPACKET, one packet per
// transfer): plugs and unplugs, sends packets (frames cut anywhere), keeps
// the link up with idle packets unless told to stay silent, fails every
// transfer on demand (each connection is closed as soon as it is accepted),
// and records every packet it receives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChargeStubSim {
   public:
    explicit ChargeStubSim(std::string sockPath);
    ~ChargeStubSim();
    ChargeStubSim(const ChargeStubSim&) = delete;
    ChargeStubSim& operator=(const ChargeStubSim&) = delete;

    // Starts accepting at the socket path: false when it cannot.
    bool plug();
    // Closes the connection and the socket; the path is removed.
    void unplug();
    bool plugged() const { return listen_.load() >= 0; }

    // Silent: no idle packets (default off: "7E 7E" every 500 ms).
    void set_silent(bool on) { silent_ = on; }
    // Every connection is closed at once, so every transfer fails.
    void set_fail(bool on);

    // One packet, as it is; false while no controller is connected.
    bool send(const std::vector<uint8_t>& packet);
    // Frames a payload ([N][cmd][data]) and sends it in one packet (frames
    // and hex texts: PanelSim::encode, PanelSim::hex).
    bool send_payload(const std::vector<uint8_t>& payload);

    // Packets received (the idle packets are the sim's own, never recorded).
    std::vector<std::vector<uint8_t>> packets();
    void clear();
    bool wait_packets(size_t count, int timeoutMs);
    // Connections accepted since start.
    int opens() const { return opens_.load(); }
    bool connected() const { return conn_.load() >= 0; }

    // Called on the simulator's thread for each packet and each connection
    // change ("opened", "closed").
    void set_on_packet(std::function<void(const std::vector<uint8_t>&)> cb);
    void set_on_event(std::function<void(const std::string&)> cb);

   private:
    void run();
    void drop_conn(bool tell);
    void event(const std::string& what);

    const std::string path_;
    std::atomic<int> listen_{-1};
    std::atomic<int> conn_{-1};
    std::atomic<bool> silent_{false};
    std::atomic<bool> fail_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> opens_{0};
    std::mutex mu_;
    std::mutex sendMu_;
    std::condition_variable cv_;
    std::vector<std::vector<uint8_t>> packets_;
    std::function<void(const std::vector<uint8_t>&)> onPacket_;
    std::function<void(const std::string&)> onEvent_;
    std::thread thread_;
};
