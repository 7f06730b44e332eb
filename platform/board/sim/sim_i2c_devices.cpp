// Models of the board's I2C devices: the PCF8563-compatible clock chip, the two
// PT2314 audio processors, the EP9442 HDMI switch, the PCA9545 I2C switch and
// the display EDID memories behind it.
#include "platform/board/sim/sim_board.h"

#include <cstring>

namespace {

uint8_t bcd(int v)
{
    return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

int from_bcd(uint8_t b, uint8_t tensMask)
{
    return ((b >> 4) & tensMask) * 10 + (b & 0x0F);
}

const uint8_t kRtcStop = 0x20;
const uint8_t kEp9442EdidCtrl = 0x42;
const uint8_t kEp9442Signal = 0x4A;
const uint8_t kEp9442EdidData = 0xFF;

}  // namespace

// ---- Clock chip ---------------------------------------------------------------

namespace {

struct tm rtc_decode(const uint8_t* r)
{
    struct tm t = {};
    t.tm_sec = from_bcd(r[2], 0x7);
    t.tm_min = from_bcd(r[3], 0x7);
    t.tm_hour = from_bcd(r[4], 0x3);
    t.tm_mday = from_bcd(r[5], 0x3);
    t.tm_mon = from_bcd(r[7], 0x1) - 1;
    t.tm_year = from_bcd(r[8], 0xF) + ((r[7] & 0x80) ? 100 : 0);
    return t;
}

void rtc_encode(const struct tm& t, uint8_t* r)
{
    r[2] = static_cast<uint8_t>((r[2] & 0x80) | bcd(t.tm_sec));
    r[3] = bcd(t.tm_min);
    r[4] = bcd(t.tm_hour);
    r[5] = bcd(t.tm_mday);
    r[6] = static_cast<uint8_t>(t.tm_wday);
    r[7] = static_cast<uint8_t>(bcd(t.tm_mon + 1) | (t.tm_year >= 100 ? 0x80 : 0));
    r[8] = bcd(t.tm_year % 100);
}

}  // namespace

// Moves the calendar registers on by the whole seconds run since rtcBaseMs_.
void SimBoard::rtc_freeze_locked()
{
    if (rtcRegs_[0] & kRtcStop) return;
    uint64_t now = now_ms();
    uint64_t secs = (now - rtcBaseMs_) / 1000;
    if (secs == 0) return;
    struct tm t = rtc_decode(rtcRegs_.data());
    time_t v = timegm(&t) + static_cast<time_t>(secs);
    struct tm out;
    gmtime_r(&v, &out);
    rtc_encode(out, rtcRegs_.data());
    rtcBaseMs_ += secs * 1000;
}

void SimBoard::rtc_write_locked(uint8_t reg, uint8_t value)
{
    if (reg >= rtcRegs_.size()) return;
    if (reg == 0) {
        bool wasStopped = (rtcRegs_[0] & kRtcStop) != 0;
        bool stops = (value & kRtcStop) != 0;
        if (!wasStopped && stops) rtc_freeze_locked();
        rtcRegs_[0] = value;
        if (wasStopped && !stops) rtcBaseMs_ = now_ms();
        return;
    }
    rtcRegs_[reg] = value;
    if (reg >= 2 && reg <= 8) rtcBaseMs_ = now_ms();
}

uint8_t SimBoard::rtc_read_locked(uint8_t reg)
{
    return reg < rtcRegs_.size() ? rtcRegs_[reg] : 0;
}

void SimBoard::rtc_set(const struct tm& t)
{
    std::lock_guard<std::mutex> lock(mutex_);
    struct tm n = t;
    time_t v = timegm(&n);
    gmtime_r(&v, &n);
    rtc_encode(n, rtcRegs_.data());
    rtcRegs_[0] &= static_cast<uint8_t>(~kRtcStop);
    rtcBaseMs_ = now_ms();
}

bool SimBoard::rtc_get(struct tm* t)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rtc_freeze_locked();
    if (t != nullptr) {
        *t = rtc_decode(rtcRegs_.data());
        t->tm_wday = rtcRegs_[6] & 7;
    }
    return (rtcRegs_[0] & kRtcStop) == 0;
}

void SimBoard::rtc_set_stopped(bool stopped)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rtc_write_locked(0, static_cast<uint8_t>(stopped ? (rtcRegs_[0] | kRtcStop) : (rtcRegs_[0] & ~kRtcStop)));
}

// ---- PT2314 -------------------------------------------------------------------

// Chip selects are active low: chip A on output 7 (I2C_CS1), chip B on output 6.
bool SimBoard::pt2314_selected_locked(int chip) const
{
    int pin = sim_gpio_pin(chip == SIM_PT2314_A ? 7 : 6);
    return pin_seen_locked(pin) == 0;
}

std::vector<uint8_t> SimBoard::pt2314_bytes(int chip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (chip != SIM_PT2314_A && chip != SIM_PT2314_B) return {};
    return pt2314_[chip];
}

// ---- HDMI switch --------------------------------------------------------------

void SimBoard::hdmi_set_signal(int port, int present)
{
    if (port < 0 || port > 3) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (present) {
        hdmiSignal_ |= 1 << port;
    } else {
        hdmiSignal_ &= ~(1 << port);
    }
}

uint8_t SimBoard::hdmi_reg(uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hdmiRegs_[reg];
}

std::vector<uint8_t> SimBoard::hdmi_edid(int port)
{
    if (port < 0 || port > 3) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<uint8_t>(hdmiEdid_[port].begin(), hdmiEdid_[port].end());
}

void SimBoard::hdmi_corrupt_edid_reads(int n)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hdmiCorrupt_ = n > 0 ? n : 0;
}

// ---- PCA9545 and displays -----------------------------------------------------

void SimBoard::display_set_edid(int ch, const std::vector<uint8_t>& edid)
{
    if (ch < 0 || ch > 3) return;
    std::lock_guard<std::mutex> lock(mutex_);
    displayEdid_[ch] = edid;
    if (displayEdid_[ch].size() > 256) displayEdid_[ch].resize(256);
}

uint8_t SimBoard::pca9545_control()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pcaControl_;
}

// ---- Transfers ----------------------------------------------------------------

int SimBoard::device_transfer_locked(int bus, uint8_t addr8, bool read, const uint8_t* sub, uint8_t* data, uint32_t len)
{
    Device& dev = devices_[bus * 256 + addr8];
    if (dev.absent) return -1;
    if (dev.failNext > 0) {
        --dev.failNext;
        return -1;
    }
    if (bus == 0 && addr8 == kSimAddrRtc) {
        rtc_freeze_locked();
        uint32_t reg = sub != nullptr ? *sub : 0;
        uint32_t i = 0;
        if (!read && sub == nullptr && len > 0) reg = data[i++];
        for (; i < len; ++i, ++reg) {
            if (read) {
                data[i] = rtc_read_locked(static_cast<uint8_t>(reg));
            } else {
                rtc_write_locked(static_cast<uint8_t>(reg), data[i]);
            }
        }
        return 0;
    }
    if (bus == 0 && addr8 == kSimAddrPt2314) {
        if (read || sub != nullptr) return -1;
        bool any = false;
        for (int chip = 0; chip < 2; ++chip) {
            if (!pt2314_selected_locked(chip)) continue;
            any = true;
            for (uint32_t i = 0; i < len; ++i) record(pt2314_[chip], data[i]);
        }
        return any ? 0 : -1;
    }
    if (bus == 0 && addr8 == kSimAddrEp9442) {
        if (sub == nullptr) return -1;
        if (*sub == kEp9442EdidData) {
            auto& ram = hdmiEdid_[hdmiRegs_[kEp9442EdidCtrl] & 3];
            uint32_t n = len < ram.size() ? len : static_cast<uint32_t>(ram.size());
            if (read) {
                memset(data, 0, len);
                memcpy(data, ram.data(), n);
                if (hdmiCorrupt_ > 0 && len > 0) {
                    --hdmiCorrupt_;
                    data[len > 8 ? 8 : 0] ^= 0xFF;
                }
            } else {
                memcpy(ram.data(), data, n);
            }
            return 0;
        }
        // Multi-byte registers keep their first byte here; the log holds all.
        if (read) {
            memset(data, 0, len);
            if (len > 0) {
                data[0] = hdmiRegs_[*sub];
                if (*sub == kEp9442Signal) {
                    data[0] = static_cast<uint8_t>((hdmiRegs_[*sub] & 0xF0) | (hdmiSignal_ & 0x0F));
                }
            }
        } else if (len > 0) {
            hdmiRegs_[*sub] = data[0];
        }
        return 0;
    }
    if (bus == 1 && addr8 == kSimAddrPca9545) {
        if (sub != nullptr || len != 1) return -1;
        if (read) {
            data[0] = pcaControl_;
        } else {
            pcaControl_ = data[0];
        }
        return 0;
    }
    if (bus == 1 && addr8 == kSimAddrEdid) {
        for (int ch = 0; ch < 4; ++ch) {
            if (!(pcaControl_ & (1 << ch)) || displayEdid_[ch].empty()) continue;
            if (!read) return 0;
            const auto& e = displayEdid_[ch];
            uint32_t off = sub != nullptr ? *sub : 0;
            for (uint32_t i = 0; i < len; ++i) data[i] = e[(off + i) % e.size()];
            return 0;
        }
        return -1;
    }
    return -1;
}
