// Up to eight RS485 Modbus RTU sensors on a pseudo-terminal linked at a path
// (e.g. $BOARD_ROOT/dev/ttyUSB0, the USB-serial adapter): each read request
// (function 3) to a known address is answered with the sensor's registers.
// Every request is logged with the line speed and stop bits seen; the bus can
// stay silent, break the CRC of its answers or answer with a burst.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ModbusSimSensor {
    uint8_t addr = 0;
    uint8_t maker = 0;  // for the log: the catalogue maker and row
    uint8_t row = 0;
    std::vector<uint16_t> regs;  // answered from register 0 of the request
};

class ModbusSim {
   public:
    enum class Answer { kNormal, kSilent, kBadCrc, kBurst };

    explicit ModbusSim(const std::string& linkPath);
    ~ModbusSim();
    ModbusSim(const ModbusSim&) = delete;
    ModbusSim& operator=(const ModbusSim&) = delete;

    bool ok() const { return master_ >= 0; }
    // Adds a sensor, or replaces the one at its address (at most eight).
    bool set_sensor(const ModbusSimSensor& s);
    void set_answer(Answer a, size_t burstLen = 300);

    // One line per request: "req 01 03 00 00 00 07 04 08 speed 9600 stop 1"
    // and, when answered, "ans ..." with the bytes sent.
    std::vector<std::string> log();
    // Waits until the log holds at least count lines.
    bool wait_log(size_t count, int timeoutMs);

    // The answer to one request as this bus gives it (empty: none).
    std::vector<uint8_t> answer_to(const std::vector<uint8_t>& req);
    static uint16_t crc16(const uint8_t* p, size_t n);
    static std::string hex(const std::vector<uint8_t>& b);

   private:
    void run();
    void add_line(const std::string& line);

    int master_ = -1;
    int slave_ = -1;
    std::string link_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<ModbusSimSensor> sensors_;
    Answer answer_ = Answer::kNormal;
    size_t burstLen_ = 300;
    std::vector<std::string> log_;
    std::thread thread_;
};
