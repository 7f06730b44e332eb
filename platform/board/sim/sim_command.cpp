// The control socket's line protocol (one command line in, one reply line out):
//   GPIO SET n v | GPIO GET n | GPIO HISTORY n      box GPIO index n (0..31)
//   PIN SET p v | PIN GET p                         processor pin p
//   REG GET addr                                    register (hex address)
//   I2C LOG bus addr | I2C FAIL bus addr n | I2C ABSENT bus addr 0|1
//   I2C COLLISIONS bus | LOG CLEAR                  addr: 8-bit, hex
//   RTC GET | RTC SET YYYY-MM-DD HH:MM:SS
//   PT2314 GET A|B
//   HDMI SIGNAL port v | HDMI EDID port | HDMI CORRUPT n | HDMI REG r
//   UART LIST                                       serial ports, attached or free
//   CONF key value                                  any board.conf setting
// Replies: a value, "OK", or "ERR <reason>" naming the bad argument ("ERR bad
// pin", "ERR level must be 0 or 1", "ERR usage: ...", "ERR bad command" for an
// unknown command).
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/board/sim/sim_board.h"
#include "platform/board/sim/sim_uart.h"

namespace {

using Words = std::vector<std::string>;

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

const char kLevelErr[] = "ERR level must be 0 or 1";
const char kCountErr[] = "ERR count must be 0..1000000";

std::string cmd_gpio(SimBoard& b, const Words& w, bool byIndex)
{
    const char* usage = byIndex ? "ERR usage: GPIO SET n 0|1 | GPIO GET n | GPIO HISTORY n"
                                : "ERR usage: PIN SET p 0|1 | PIN GET p | PIN HISTORY p";
    bool known = w[1] == "SET" || w[1] == "GET" || w[1] == "HISTORY";
    if (!known || w.size() < 3 || w.size() != (w[1] == "SET" ? 4u : 3u)) return usage;
    long n = 0, v = 0;
    long max = byIndex ? kSimGpioCount - 1 : kSimPinCount - 1;
    if (!num(w[2], 10, 0, max, &n)) return "ERR bad pin";
    int pin = byIndex ? sim_gpio_pin(static_cast<int>(n)) : static_cast<int>(n);
    if (w[1] == "GET") return std::to_string(b.pin_level(pin));
    if (w[1] == "SET") {
        if (!num(w[3], 10, 0, 1, &v)) return kLevelErr;
        return b.pin_drive(pin, static_cast<int>(v)) == 0 ? "OK" : "ERR bad pin";
    }
    std::string s;
    for (const auto& c : b.pin_history(pin)) {
        if (!s.empty()) s += ' ';
        s += std::to_string(c.level) + "@" + std::to_string(c.ms);
    }
    return s;
}

std::string cmd_i2c(SimBoard& b, const Words& w)
{
    const char* usage =
        "ERR usage: I2C LOG bus addr | I2C FAIL bus addr n | I2C ABSENT bus addr 0|1 | I2C COLLISIONS bus";
    size_t want = w[1] == "COLLISIONS" ? 3 : w[1] == "LOG" ? 4 : (w[1] == "FAIL" || w[1] == "ABSENT") ? 5 : 0;
    if (want == 0 || w.size() != want) return usage;
    long bus = 0, addr = 0, v = 0;
    if (!num(w[2], 10, 0, 1, &bus)) return "ERR bus must be 0 or 1";
    int ib = static_cast<int>(bus);
    if (w[1] == "COLLISIONS") return std::to_string(b.i2c_collisions(ib));
    if (!num(w[3], 16, 0, 255, &addr)) return "ERR address must be hex 00..FF";
    uint8_t a = static_cast<uint8_t>(addr);
    if (w[1] == "LOG") {
        std::string s;
        for (const auto& l : b.i2c_log(ib, a)) s += (s.empty() ? "" : " | ") + l;
        return s;
    }
    if (w[1] == "FAIL") {
        if (!num(w[4], 10, 0, 1000000, &v)) return kCountErr;
        b.i2c_fail_next(ib, a, static_cast<int>(v));
        return "OK";
    }
    if (!num(w[4], 10, 0, 1, &v)) return "ERR absent must be 0 or 1";
    b.i2c_set_absent(ib, a, v != 0);
    return "OK";
}

std::string cmd_hdmi(SimBoard& b, const Words& w)
{
    const char* usage = "ERR usage: HDMI SIGNAL port 0|1 | HDMI EDID port | HDMI CORRUPT n | HDMI REG r";
    size_t want = w[1] == "SIGNAL" ? 4 : (w[1] == "EDID" || w[1] == "CORRUPT" || w[1] == "REG") ? 3 : 0;
    if (want == 0 || w.size() != want) return usage;
    long p = 0, v = 0;
    if (w[1] == "CORRUPT") {
        if (!num(w[2], 10, 0, 1000000, &v)) return kCountErr;
        b.hdmi_corrupt_edid_reads(static_cast<int>(v));
        return "OK";
    }
    if (w[1] == "REG") {
        if (!num(w[2], 16, 0, 255, &p)) return "ERR register must be hex 00..FF";
        return hex({b.hdmi_reg(static_cast<uint8_t>(p))});
    }
    if (!num(w[2], 10, 0, 3, &p)) return "ERR port must be 0..3";
    if (w[1] == "EDID") return hex(b.hdmi_edid(static_cast<int>(p)));
    if (!num(w[3], 10, 0, 1, &v)) return kLevelErr;
    b.hdmi_set_signal(static_cast<int>(p), static_cast<int>(v));
    return "OK";
}

std::string cmd_misc(SimBoard& b, const Words& w)
{
    const std::string& c = w[0];
    if (c == "REG") {
        if (w[1] != "GET" || w.size() != 3) return "ERR usage: REG GET addr";
        long addr = 0;
        if (!num(w[2], 16, 0, 0xFFFFFFFL, &addr)) return "ERR address must be hex 0..FFFFFFF";
        char s[16];
        snprintf(s, sizeof s, "0x%08X", b.reg_read(static_cast<uint32_t>(addr)));
        return s;
    }
    if (c == "LOG") {
        if (w[1] != "CLEAR" || w.size() != 2) return "ERR usage: LOG CLEAR";
        b.clear_logs();
        return "OK";
    }
    if (c == "RTC") {
        if (w[1] == "GET" && w.size() == 2) {
            struct tm t;
            bool running = b.rtc_get(&t);
            return (running ? "" : "STOPPED ") + fmt_tm(t);
        }
        if (w[1] != "SET" || w.size() != 4) return "ERR usage: RTC GET | RTC SET YYYY-MM-DD HH:MM:SS";
        return b.apply_setting("rtc", w[2] + " " + w[3]) == 0 ? "OK" : "ERR time must be YYYY-MM-DD HH:MM:SS";
    }
    if (c == "PT2314") {
        if (w[1] != "GET" || w.size() != 3) return "ERR usage: PT2314 GET A|B";
        if (w[2] != "A" && w[2] != "B") return "ERR chip must be A or B";
        return hex(b.pt2314_bytes(w[2] == "A" ? SIM_PT2314_A : SIM_PT2314_B));
    }
    if (c == "UART") {
        if (w[1] != "LIST" || w.size() != 2) return "ERR usage: UART LIST";
        return sim_uart_status();
    }
    if (w.size() < 3) return "ERR usage: CONF key value";
    std::string value = w[2];
    for (size_t i = 3; i < w.size(); ++i) value += " " + w[i];
    return b.apply_setting(w[1], value) == 0 ? "OK" : "ERR unknown setting " + w[1] + " or bad value " + value;
}

}  // namespace

std::string sim_command(const std::string& line)
{
    std::istringstream in(line);
    Words w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) return "ERR bad command";
    SimBoard& b = sim_board();
    const std::string& c = w[0];
    bool known = c == "GPIO" || c == "PIN" || c == "I2C" || c == "HDMI" || c == "REG" || c == "LOG" || c == "RTC" ||
                 c == "PT2314" || c == "UART" || c == "CONF";
    if (!known) return "ERR bad command";
    if (w.size() < 2) w.push_back("");
    if (c == "GPIO") return cmd_gpio(b, w, true);
    if (c == "PIN") return cmd_gpio(b, w, false);
    if (c == "I2C") return cmd_i2c(b, w);
    if (c == "HDMI") return cmd_hdmi(b, w);
    return cmd_misc(b, w);
}
