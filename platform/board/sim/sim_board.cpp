// The simulated board: power-on state, I2C transfers and fault injection.
#include "platform/board/sim/sim_board.h"

#include <cstdio>
#include <new>
#include <thread>

namespace {

int device_key(int bus, uint8_t addr8)
{
    return bus * 256 + addr8;
}

std::string hex_bytes(const uint8_t* data, uint32_t len)
{
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < len; ++i) {
        snprintf(b, sizeof b, "%s%02X", i == 0 ? "" : " ", data[i]);
        s += b;
    }
    return s;
}

}  // namespace

SimBoard& sim_board()
{
    // Never destroyed: the control socket's threads may outlive main().
    static SimBoard* board = new SimBoard;
    return *board;
}

SimBoard::SimBoard()
{
    reset_locked();
}

void SimBoard::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    reset_locked();
}

std::string SimBoard::mac()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mac_;
}

void SimBoard::reset_locked()
{
    seq_ = 0;
    mac_ = "02:00:00:00:01:00";
    for (Pin& p : pins_) p = Pin();
    // The IP-reset key is released (high) unless someone presses it.
    pins_[sim_gpio_pin(24)].outside = 1;
    pins_[sim_gpio_pin(24)].seen = 1;
    regs_.clear();
    regLog_.clear();
    devices_.clear();
    busBusy_[0] = busBusy_[1] = false;
    collisions_[0] = collisions_[1] = 0;
    rtcRegs_.fill(0);
    // 2025-01-01 00:00:00, a Wednesday, stopped: a chip that never had its
    // time set holds no valid time (board.conf or the program sets it).
    const uint8_t cal[7] = {0x00, 0x00, 0x00, 0x01, 0x03, 0x81, 0x25};
    for (int i = 0; i < 7; ++i) rtcRegs_[2 + i] = cal[i];
    rtcRegs_[0] = 0x20;
    rtcBaseMs_ = now_ms();
    for (auto& v : pt2314_) v.clear();
    hdmiRegs_.fill(0);
    for (auto& e : hdmiEdid_) e.fill(0);
    hdmiSignal_ = 0;
    hdmiCorrupt_ = 0;
    pcaControl_ = 0;
    for (auto& e : displayEdid_) e.clear();
}

void SimBoard::clear_logs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    regLog_.clear();
    for (auto& d : devices_) d.second.log.clear();
    for (auto& v : pt2314_) v.clear();
    for (Pin& p : pins_) p.history.clear();
}

int SimBoard::i2c_transfer(int bus, uint8_t addr8, bool read, const uint8_t* sub, uint8_t* data, uint32_t len)
{
    if (bus < 0 || bus > 1 || (data == nullptr && len > 0)) return -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busBusy_[bus]) ++collisions_[bus];
        busBusy_[bus] = true;
    }
    // The bytes take bus time: another transfer started meanwhile collides.
    std::this_thread::yield();
    std::lock_guard<std::mutex> lock(mutex_);
    int rc = device_transfer_locked(bus, addr8, read, sub, data, len);
    Device& dev = devices_[device_key(bus, addr8)];
    std::string line = read ? "R " : "W ";
    char s[4];
    snprintf(s, sizeof s, "%02X", sub != nullptr ? *sub : 0);
    line += sub != nullptr ? s : "-";
    if (read) {
        line += " " + std::to_string(len);
    } else if (len > 0) {
        line += " " + hex_bytes(data, len);
    }
    if (rc != 0) line += " NACK";
    record(dev.log, line);
    busBusy_[bus] = false;
    return rc;
}

std::vector<std::string> SimBoard::i2c_log(int bus, uint8_t addr8)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(device_key(bus, addr8));
    return it == devices_.end() ? std::vector<std::string>() : it->second.log;
}

void SimBoard::i2c_set_absent(int bus, uint8_t addr8, bool absent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[device_key(bus, addr8)].absent = absent;
}

void SimBoard::i2c_fail_next(int bus, uint8_t addr8, int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[device_key(bus, addr8)].failNext = n > 0 ? n : 0;
}

int SimBoard::i2c_collisions(int bus)
{
    if (bus < 0 || bus > 1) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return collisions_[bus];
}
