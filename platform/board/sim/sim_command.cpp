// The control socket's line protocol (one command line in, one reply line out):
//   GPIO SET n v | GPIO GET n | GPIO HISTORY n      box GPIO index n (0..31)
//   PIN SET p v | PIN GET p                         processor pin p
//   REG GET addr                                    register (hex address)
//   I2C LOG bus addr | I2C FAIL bus addr n | I2C ABSENT bus addr 0|1
//   I2C COLLISIONS bus | LOG CLEAR                  addr: 8-bit, hex
//   RTC GET | RTC SET YYYY-MM-DD HH:MM:SS
//   PT2314 GET A|B
//   HDMI SIGNAL port v | HDMI EDID port | HDMI CORRUPT n | HDMI REG r
//   CONF key value                                  any board.conf setting
// Replies: a value, "OK", or "ERR <reason>".
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/board/sim/sim_board.h"

namespace {

bool num(const std::string& s, int base, long lo, long hi, long* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, base);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(b, sizeof b, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        s += b;
    }
    return s;
}

std::string fmt_tm(const struct tm& t)
{
    char b[96];
    snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    return b;
}

std::string cmd_gpio(SimBoard& b, const std::vector<std::string>& w, bool byIndex)
{
    long n = 0, v = 0;
    long max = byIndex ? kSimGpioCount - 1 : kSimPinCount - 1;
    if (w.size() < 3 || !num(w[2], 10, 0, max, &n)) return "ERR bad pin";
    int pin = byIndex ? sim_gpio_pin(static_cast<int>(n)) : static_cast<int>(n);
    if (w[1] == "GET" && w.size() == 3) return std::to_string(b.pin_level(pin));
    if (w[1] == "SET" && w.size() == 4 && num(w[3], 10, 0, 1, &v)) {
        return b.pin_drive(pin, static_cast<int>(v)) == 0 ? "OK" : "ERR bad level";
    }
    if (w[1] == "HISTORY" && w.size() == 3) {
        std::string s;
        for (const auto& c : b.pin_history(pin)) {
            if (!s.empty()) s += ' ';
            s += std::to_string(c.level) + "@" + std::to_string(c.ms);
        }
        return s;
    }
    return "ERR bad command";
}

std::string cmd_i2c(SimBoard& b, const std::vector<std::string>& w)
{
    long bus = 0, addr = 0, v = 0;
    if (w.size() < 3 || !num(w[2], 10, 0, 1, &bus)) return "ERR bad bus";
    if (w[1] == "COLLISIONS" && w.size() == 3) return std::to_string(b.i2c_collisions(static_cast<int>(bus)));
    if (w.size() < 4 || !num(w[3], 16, 0, 255, &addr)) return "ERR bad address";
    int ib = static_cast<int>(bus);
    uint8_t a = static_cast<uint8_t>(addr);
    if (w[1] == "LOG" && w.size() == 4) {
        std::string s;
        for (const auto& l : b.i2c_log(ib, a)) s += (s.empty() ? "" : " | ") + l;
        return s;
    }
    if (w[1] == "FAIL" && w.size() == 5 && num(w[4], 10, 0, 1000000, &v)) {
        b.i2c_fail_next(ib, a, static_cast<int>(v));
        return "OK";
    }
    if (w[1] == "ABSENT" && w.size() == 5 && num(w[4], 10, 0, 1, &v)) {
        b.i2c_set_absent(ib, a, v != 0);
        return "OK";
    }
    return "ERR bad command";
}

std::string cmd_hdmi(SimBoard& b, const std::vector<std::string>& w)
{
    long p = 0, v = 0;
    if (w[1] == "SIGNAL" && w.size() == 4 && num(w[2], 10, 0, 3, &p) && num(w[3], 10, 0, 1, &v)) {
        b.hdmi_set_signal(static_cast<int>(p), static_cast<int>(v));
        return "OK";
    }
    if (w[1] == "EDID" && w.size() == 3 && num(w[2], 10, 0, 3, &p)) return hex(b.hdmi_edid(static_cast<int>(p)));
    if (w[1] == "CORRUPT" && w.size() == 3 && num(w[2], 10, 0, 1000000, &v)) {
        b.hdmi_corrupt_edid_reads(static_cast<int>(v));
        return "OK";
    }
    if (w[1] == "REG" && w.size() == 3 && num(w[2], 16, 0, 255, &p)) {
        return hex({b.hdmi_reg(static_cast<uint8_t>(p))});
    }
    return "ERR bad command";
}

}  // namespace

std::string sim_command(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.size() < 2) return "ERR bad command";
    SimBoard& b = sim_board();
    if (w[0] == "GPIO") return cmd_gpio(b, w, true);
    if (w[0] == "PIN") return cmd_gpio(b, w, false);
    if (w[0] == "I2C") return cmd_i2c(b, w);
    if (w[0] == "HDMI") return cmd_hdmi(b, w);
    if (w[0] == "REG" && w[1] == "GET" && w.size() == 3) {
        long addr = 0;
        if (!num(w[2], 16, 0, 0xFFFFFFFL, &addr)) return "ERR bad address";
        char s[16];
        snprintf(s, sizeof s, "0x%08X", b.reg_read(static_cast<uint32_t>(addr)));
        return s;
    }
    if (w[0] == "LOG" && w[1] == "CLEAR") {
        b.clear_logs();
        return "OK";
    }
    if (w[0] == "RTC" && w[1] == "GET" && w.size() == 2) {
        struct tm t;
        bool running = b.rtc_get(&t);
        return (running ? "" : "STOPPED ") + fmt_tm(t);
    }
    if (w[0] == "RTC" && w[1] == "SET" && w.size() == 4) {
        return b.apply_setting("rtc", w[2] + " " + w[3]) == 0 ? "OK" : "ERR bad time";
    }
    if (w[0] == "PT2314" && w[1] == "GET" && w.size() == 3 && (w[2] == "A" || w[2] == "B")) {
        return hex(b.pt2314_bytes(w[2] == "A" ? SIM_PT2314_A : SIM_PT2314_B));
    }
    if (w[0] == "CONF" && w.size() >= 3) {
        std::string value = w[2];
        for (size_t i = 3; i < w.size(); ++i) value += " " + w[i];
        return b.apply_setting(w[1], value) == 0 ? "OK" : "ERR bad setting";
    }
    return "ERR bad command";
}
