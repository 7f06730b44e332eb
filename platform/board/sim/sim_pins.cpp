// The simulated board's pins and the processor's pin registers.
#include <thread>

#include "platform/board/sim/sim_board.h"
#include "platform/sys/sys.h"

namespace {

// Box GPIO index -> processor pin (the board's wiring).
const int kGpioPin[kSimGpioCount] = {
    14, 5,  9,  12, 27, 8,  60, 2,  52, 28, 6,  23, 53, 65, 3,  4,
    66, 29, 67, 32, 15, 70, 69, 68, 57, 64, 62, 61, 59, 54, 73, 63,
};

const uint32_t kUartMode[2] = {0x6C138, 0x6C238};
const uint32_t kUartDir[2] = {0x6C130, 0x6C230};
const uint32_t kUartData[2] = {0x6C134, 0x6C234};
const int kUartFirstPin[2] = {18, 26};
const uint32_t kEth1Mode = 0x26C00;
const uint32_t kEth1DirLow = 0x26C04, kEth1DataLow = 0x26C08;
const uint32_t kEth1DirHigh = 0x26C0C, kEth1DataHigh = 0x26C10;
const int kEth1FirstPin = 52;

bool valid_pin(int pin)
{
    return pin >= 0 && pin < kSimPinCount;
}

// Registers whose bits 8-15 select which of bits 0-7 a write changes.
bool uart_masked(uint32_t addr)
{
    for (int u = 0; u < 2; ++u) {
        if (addr == kUartMode[u] || addr == kUartDir[u] || addr == kUartData[u]) return true;
    }
    return false;
}

// Registers whose bits 16-31 select which of bits 0-15 a write changes.
bool eth1_masked(uint32_t addr)
{
    return addr == kEth1DirLow || addr == kEth1DataLow || addr == kEth1DirHigh || addr == kEth1DataHigh;
}

}  // namespace

int sim_gpio_pin(int index)
{
    if (index < 0 || index >= kSimGpioCount) return -1;
    return kGpioPin[index];
}

uint64_t SimBoard::now_ms()
{
    return sys_clock().mono_ms();
}

int SimBoard::pin_seen_locked(int pin) const
{
    const Pin& p = pins_[pin];
    return p.output ? p.latch : p.outside;
}

void SimBoard::note_pin_changes_locked()
{
    for (int pin = 0; pin < kSimPinCount; ++pin) {
        int level = pin_seen_locked(pin);
        if (level != pins_[pin].seen) {
            pins_[pin].seen = level;
            record(pins_[pin].history, SimPinChange{++seq_, now_ms(), level});
        }
    }
}

void SimBoard::uart_pins_from_regs_locked(int uart)
{
    uint32_t mode = regs_[kUartMode[uart]];
    uint32_t dir = regs_[kUartDir[uart]];
    uint32_t data = regs_[kUartData[uart]];
    for (int n = 0; n < 8; ++n) {
        Pin& p = pins_[kUartFirstPin[uart] + n];
        bool gpio = ((mode >> n) & 1) == 0;
        p.output = gpio && ((dir >> n) & 1) != 0;
        p.latch = (data >> n) & 1;
    }
}

void SimBoard::eth1_pins_from_regs_locked()
{
    bool gpio = (regs_[kEth1Mode] & 7) == 6;
    uint32_t dirLow = regs_[kEth1DirLow], dataLow = regs_[kEth1DataLow];
    uint32_t dirHigh = regs_[kEth1DirHigh], dataHigh = regs_[kEth1DataHigh];
    for (int n = 0; n < 19; ++n) {
        Pin& p = pins_[kEth1FirstPin + n];
        uint32_t dir = n < 16 ? dirLow >> n : dirHigh >> (n - 16);
        uint32_t data = n < 16 ? dataLow >> n : dataHigh >> (n - 16);
        p.output = gpio && (dir & 1) != 0;
        p.latch = data & 1;
    }
}

uint32_t SimBoard::read_levels_locked(int firstPin, int count) const
{
    uint32_t v = 0;
    for (int n = 0; n < count; ++n) {
        if (pin_seen_locked(firstPin + n)) v |= 1u << n;
    }
    return v;
}

uint32_t SimBoard::reg_read(uint32_t addr)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int u = 0; u < 2; ++u) {
        if (addr == kUartData[u]) return read_levels_locked(kUartFirstPin[u], 8);
    }
    if (addr == kEth1DataLow) return read_levels_locked(kEth1FirstPin, 16);
    if (addr == kEth1DataHigh) return read_levels_locked(kEth1FirstPin + 16, 3);
    auto it = regs_.find(addr);
    return it == regs_.end() ? 0 : it->second;
}

void SimBoard::reg_write(uint32_t addr, uint32_t value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    record(regLog_, std::make_pair(addr, value));
    uint32_t& reg = regs_[addr];
    if (uart_masked(addr)) {
        uint32_t mask = (value >> 8) & 0xFF;
        reg = (reg & ~mask) | (value & mask);
    } else if (eth1_masked(addr)) {
        uint32_t mask = (value >> 16) & 0xFFFF;
        reg = (reg & ~mask) | (value & mask);
    } else {
        reg = value;
    }
    uart_pins_from_regs_locked(0);
    uart_pins_from_regs_locked(1);
    eth1_pins_from_regs_locked();
    note_pin_changes_locked();
}

std::vector<std::pair<uint32_t, uint32_t>> SimBoard::reg_log()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return regLog_;
}

int SimBoard::pin_drive(int pin, int level)
{
    if (!valid_pin(pin) || (level != 0 && level != 1)) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    pins_[pin].outside = level;
    note_pin_changes_locked();
    return 0;
}

int SimBoard::pin_level(int pin)
{
    if (!valid_pin(pin)) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    return pin_seen_locked(pin);
}

bool SimBoard::pin_is_output(int pin)
{
    if (!valid_pin(pin)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return pins_[pin].output;
}

std::vector<SimPinChange> SimBoard::pin_history(int pin)
{
    if (!valid_pin(pin)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    return pins_[pin].history;
}

int SimBoard::gpio_drive(int index, int level)
{
    return pin_drive(sim_gpio_pin(index), level);
}

int SimBoard::gpio_level(int index)
{
    return pin_level(sim_gpio_pin(index));
}

int SimBoard::sys_pin_set(uint32_t pin, uint32_t level)
{
    if (pin > 15 || level > 1) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    pins_[pin].output = true;
    pins_[pin].latch = static_cast<int>(level);
    note_pin_changes_locked();
    return 0;
}

int SimBoard::sys_pin_get(uint32_t pin, uint32_t* level)
{
    if (pin > 15 || level == nullptr) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    *level = static_cast<uint32_t>(pin_seen_locked(static_cast<int>(pin)));
    return 0;
}
