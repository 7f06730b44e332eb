/*
 * Plays a sensor bus on the master side of a pseudo-terminal. The thread in run() gathers bytes
 * into eight-byte requests, logs each one with the line settings, asks answer_to() for the reply,
 * writes it and logs it too. Sensors, answer mode and log are guarded by mu_, so they can be
 * changed or read while the thread runs; cv_ wakes those who wait for log lines.
 */
#include "tests/sim/modbus/modbus_sim.h"
#include "tests/sim/uart/raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Address, function, two bytes of start register, two of register count and two of CRC.
constexpr size_t kReqLen = 8;
constexpr size_t kMaxSensors = 8;

// The B constants are codes and need not equal the baud rate, hence the table. A speed not listed
// shows as 0 in the log.
int speed_of(speed_t s)
{
    switch (s) {
    case B300:
        return 300;
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

}  // namespace

ModbusSim::ModbusSim(const std::string& linkPath) : link_(linkPath)
{
    std::string slaveName;
    if (!open_raw_pty(&master_, &slave_, &slaveName)) return;
    // symlink() fails when the name exists, so a link left by an earlier run has to go first.
    unlink(link_.c_str());
    if (symlink(slaveName.c_str(), link_.c_str()) != 0) perror("modbus_sim: symlink");
    thread_ = std::thread(&ModbusSim::run, this);
}

ModbusSim::~ModbusSim()
{
    // run() wakes at least every 20 ms when the line is idle and then sees the flag. The
    // descriptors stay open until it has ended.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    unlink(link_.c_str());
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

bool ModbusSim::set_sensor(const ModbusSimSensor& s)
{
    std::lock_guard<std::mutex> lk(mu_);
    // Looking for the address first keeps addresses unique and lets a sensor be replaced even when
    // all eight places are taken.
    for (ModbusSimSensor& have : sensors_) {
        if (have.addr != s.addr) continue;
        have = s;
        return true;
    }
    if (sensors_.size() >= kMaxSensors) return false;
    sensors_.push_back(s);
    return true;
}

void ModbusSim::set_answer(Answer a, size_t burstLen)
{
    std::lock_guard<std::mutex> lk(mu_);
    answer_ = a;
    burstLen_ = burstLen;
}

std::vector<std::string> ModbusSim::log()
{
    std::lock_guard<std::mutex> lk(mu_);
    return log_;
}

bool ModbusSim::wait_log(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

// Starts at FFFF and shifts right, applying A001 whenever the lowest bit is set. The bytes 01 03
// 00 00 00 07 give 0804, which is sent as 04 08.
uint16_t ModbusSim::crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;  // low byte first on the wire
}

std::string ModbusSim::hex(const std::vector<uint8_t>& b)
{
    std::string s;
    // Exactly enough for a space, two digits and the terminating zero.
    char x[4];
    for (size_t i = 0; i < b.size(); ++i) {
        snprintf(x, sizeof x, "%s%02X", i == 0 ? "" : " ", b[i]);
        s += x;
    }
    return s;
}

// An empty result means the bus stays quiet: wrong size or function, bad CRC, silent mode, a count
// out of range or an unknown address. The start register in the request is not used; the words
// come from the beginning of regs.
std::vector<uint8_t> ModbusSim::answer_to(const std::vector<uint8_t>& req)
{
    if (req.size() != kReqLen || req[1] != 3) return {};
    const uint16_t crc = crc16(req.data(), 6);
    if (req[6] != (crc & 0xFF) || req[7] != (crc >> 8)) return {};
    const unsigned count = static_cast<unsigned>(req[4] << 8 | req[5]);
    std::lock_guard<std::mutex> lk(mu_);
    // The reply states its data size in one byte, and 127 registers make 254 bytes, the most that
    // fits.
    if (answer_ == Answer::kSilent || count == 0 || count > 127) return {};
    // Points into sensors_, so it is valid only while the lock is held.
    const ModbusSimSensor* s = nullptr;
    for (const ModbusSimSensor& have : sensors_) {
        if (have.addr == req[0]) s = &have;
    }
    if (s == nullptr) return {};
    // The burst is just the address byte repeated, without header or CRC.
    if (answer_ == Answer::kBurst) return std::vector<uint8_t>(burstLen_, req[0]);
    std::vector<uint8_t> out = {req[0], 3, static_cast<uint8_t>(2 * count)};
    for (unsigned i = 0; i < count; ++i) {
        // Registers beyond those given for the sensor read as 0.
        const uint16_t w = i < s->regs.size() ? s->regs[i] : 0;
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w));
    }
    const uint16_t c = crc16(out.data(), out.size());
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    // Flipping all bits of the high byte makes the CRC wrong for certain, for example 52 becomes
    // AD.
    out.push_back(static_cast<uint8_t>((c >> 8) ^ (answer_ == Answer::kBadCrc ? 0xFF : 0)));
    return out;
}

void ModbusSim::add_line(const std::string& line)
{
    std::lock_guard<std::mutex> lk(mu_);
    log_.push_back(line);
    cv_.notify_all();
}

void ModbusSim::run()
{
    std::vector<uint8_t> req;
    while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            // Without this, the start of a broken-off request would be joined to the next one.
            req.clear();  // a pause ends a request
            continue;
        }
        uint8_t b[64];
        const ssize_t n = read(master_, b, sizeof b);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            req.push_back(b[i]);
            if (req.size() < kReqLen) continue;
            struct termios t = {};
            tcgetattr(master_, &t);  // a pseudo-terminal's master shows the slave's settings
            // Logged before the answer is worked out, so requests that get no reply are listed as
            // well. add_line() and answer_to() each lock mu_ themselves, so it must not be held
            // here.
            add_line("req " + hex(req) + " speed " + std::to_string(speed_of(cfgetospeed(&t))) + " stop " +
                     ((t.c_cflag & CSTOPB) != 0 ? "2" : "1"));
            const std::vector<uint8_t> ans = answer_to(req);
            req.clear();
            if (ans.empty()) continue;
            size_t done = 0;
            while (done < ans.size()) {
                const ssize_t w = write(master_, ans.data() + done, ans.size() - done);
                if (w <= 0) break;
                done += static_cast<size_t>(w);
            }
            add_line("ans " + hex(ans));
        }
    }
}
