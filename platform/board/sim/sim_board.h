// The simulated board: the processor's pin registers and pins, the two I2C
// buses with their devices, fault injection and the logs that tests and the
// control socket read. One object per process (sim_board()); every member
// takes the board's lock, so any thread may drive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Processor pin numbering: 0-15 system block, 18 + n UART0 pin n,
// 26 + n UART1 pin n, 52 + n ETH1 pin n.
constexpr int kSimPinCount = 74;
// The box's GPIO indexes 0..31 and the processor pin wired to each.
constexpr int kSimGpioCount = 32;
int sim_gpio_pin(int index);

// PT2314 audio processors behind the chip-select outputs.
enum { SIM_PT2314_A = 0, SIM_PT2314_B = 1 };

// 8-bit I2C addresses of the board's devices.
constexpr uint8_t kSimAddrRtc = 0xA2;
constexpr uint8_t kSimAddrPt2314 = 0x88;
constexpr uint8_t kSimAddrEp9442 = 0xD8;
constexpr uint8_t kSimAddrPca9545 = 0xE0;
constexpr uint8_t kSimAddrEdid = 0xA0;

struct SimPinChange {
    uint64_t seq;  // order of the change on the whole board
    uint64_t ms;   // sys_clock() monotonic time
    int level;
};

class SimBoard {
   public:
    SimBoard();

    // Power-on state: every pin an input at its default level, empty logs, no
    // faults, the clock chip stopped at 2025-01-01 00:00:00.
    void reset();
    // Reads the start state from a board.conf file; 0, or -1 when the file
    // cannot be read (the state is then the power-on state).
    int load_conf(const std::string& path);
    // MAC address of the board's eth0 ("mac" in the start file).
    std::string mac();
    // Applies one "key = value" setting; 0, or -1 for an unknown key or value.
    int apply_setting(const std::string& key, const std::string& value);

    // ---- Pins ---------------------------------------------------------------
    // Level driven onto an input from outside (by the room).
    int pin_drive(int pin, int level);
    // Level seen on the pin: the output latch of an output, else the outside level.
    int pin_level(int pin);
    bool pin_is_output(int pin);
    std::vector<SimPinChange> pin_history(int pin);
    // The same by the box's GPIO index.
    int gpio_drive(int index, int level);
    int gpio_level(int index);

    // System-block pins as the SDK's property calls see them.
    int sys_pin_set(uint32_t pin, uint32_t level);
    int sys_pin_get(uint32_t pin, uint32_t* level);

    // ---- Registers ----------------------------------------------------------
    uint32_t reg_read(uint32_t addr);
    void reg_write(uint32_t addr, uint32_t value);
    // The register writes since the last clear, in order.
    std::vector<std::pair<uint32_t, uint32_t>> reg_log();
    void clear_logs();

    // ---- I2C ----------------------------------------------------------------
    int i2c_transfer(int bus, uint8_t addr8, bool read, const uint8_t* sub, uint8_t* data, uint32_t len);
    // Transfers seen by one device: "W <sub> <bytes>" or "R <sub> <len>" in
    // upper-case hex ("-" for no sub-address).
    std::vector<std::string> i2c_log(int bus, uint8_t addr8);
    // Fault injection: the device stops answering, or fails its next n transfers.
    void i2c_set_absent(int bus, uint8_t addr8, bool absent);
    void i2c_fail_next(int bus, uint8_t addr8, int n);
    // Transfers that started while another one ran on the same bus.
    int i2c_collisions(int bus);

    // ---- Clock chip ---------------------------------------------------------
    // Sets the chip's calendar (running).
    void rtc_set(const struct tm& t);
    // The chip's calendar now; false while the chip is stopped.
    bool rtc_get(struct tm* t);
    void rtc_set_stopped(bool stopped);

    // ---- PT2314 -------------------------------------------------------------
    std::vector<uint8_t> pt2314_bytes(int chip);

    // ---- HDMI switch --------------------------------------------------------
    void hdmi_set_signal(int port, int present);
    uint8_t hdmi_reg(uint8_t reg);
    std::vector<uint8_t> hdmi_edid(int port);
    // The next n reads of the EDID data register return a damaged image.
    void hdmi_corrupt_edid_reads(int n);

    // ---- PCA9545 and the display EDID memories ------------------------------
    // A display on channel ch (0..3) with its EDID, or none (empty bytes).
    void display_set_edid(int ch, const std::vector<uint8_t>& edid);
    uint8_t pca9545_control();

    // Monotonic milliseconds of the board (sys_clock()).
    static uint64_t now_ms();

    // Each record above (pin changes, register writes, I2C transfers, PT2314
    // bytes) keeps at least its last kSimRecordKeep entries and at most twice
    // that: a board that runs for days does not grow.
    static constexpr size_t kSimRecordKeep = 1024;

   private:
    std::string mac_;
    struct Device {
        bool absent = false;
        int failNext = 0;
        std::vector<std::string> log;
    };
    // Appends to a record, dropping its oldest entries past twice the keep.
    template <class Record, class Entry>
    static void record(Record& r, const Entry& e)
    {
        r.push_back(e);
        if (r.size() > 2 * kSimRecordKeep) r.erase(r.begin(), r.end() - kSimRecordKeep);
    }
    struct Pin {
        bool output = false;
        int latch = 0;
        int outside = 0;
        int seen = 0;
        std::vector<SimPinChange> history;
    };

    void reset_locked();
    int pin_seen_locked(int pin) const;
    void uart_pins_from_regs_locked(int uart);
    void eth1_pins_from_regs_locked();
    void note_pin_changes_locked();
    uint32_t read_levels_locked(int firstPin, int count) const;
    bool pt2314_selected_locked(int chip) const;
    int device_transfer_locked(int bus, uint8_t addr8, bool read, const uint8_t* sub, uint8_t* data, uint32_t len);
    void rtc_write_locked(uint8_t reg, uint8_t value);
    uint8_t rtc_read_locked(uint8_t reg);
    void rtc_freeze_locked();

    std::mutex mutex_;
    uint64_t seq_ = 0;
    std::array<Pin, kSimPinCount> pins_;
    std::map<uint32_t, uint32_t> regs_;
    std::vector<std::pair<uint32_t, uint32_t>> regLog_;
    std::map<int, Device> devices_;  // key bus * 256 + addr8
    bool busBusy_[2] = {false, false};
    int collisions_[2] = {0, 0};

    std::array<uint8_t, 16> rtcRegs_{};
    uint64_t rtcBaseMs_ = 0;  // time of the calendar in rtcRegs_

    std::array<std::vector<uint8_t>, 2> pt2314_;

    std::array<uint8_t, 256> hdmiRegs_{};
    std::array<std::array<uint8_t, 256>, 4> hdmiEdid_{};
    int hdmiSignal_ = 0;
    int hdmiCorrupt_ = 0;

    uint8_t pcaControl_ = 0;
    bool pcaPresent_ = true;
    std::array<std::vector<uint8_t>, 4> displayEdid_;
};

SimBoard& sim_board();

// The control socket's line protocol, run in process: one command line in,
// one reply line out (no newline).
std::string sim_command(const std::string& line);
// Listens on path (a stale socket file is removed first) on a detached thread;
// a later call with another path moves the listener. 0 or -1.
int sim_socket_start(const std::string& path);
