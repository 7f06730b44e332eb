// Start state of the simulated board: $BOARD_ROOT/sim/board.conf, lines
// "key = value", '#' starts a comment. Keys:
//   hw_version = 0..15           board version on inputs 25..28
//   gpio.N = 0|1                 level driven onto box input N
//   rtc = YYYY-MM-DD HH:MM:SS    clock chip calendar
//   rtc_stopped = 0|1            clock chip stopped (its time is invalid)
//   pca9545 = 0|1                HDMI hot-plug I2C switch fitted
//   hdmi_signal.P = 0|1          signal on HDMI switch receive port P
//   i2c_absent.BUS.ADDR = 0|1    device (8-bit hex address) does not answer
//   mac = 02:00:00:00:01:00      MAC address of eth0
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/board/sim/sim_board.h"

namespace {

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool to_int(const std::string& s, int base, int lo, int hi, int* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, base);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int SimBoard::apply_setting(const std::string& key, const std::string& value)
{
    int v = 0, n = 0;
    if (key == "hw_version") {
        if (!to_int(value, 0, 0, 15, &v)) return -1;
        for (int i = 0; i < 4; ++i) gpio_drive(25 + i, (v >> i) & 1);
        return 0;
    }
    if (key == "rtc") {
        struct tm t = {};
        if (sscanf(value.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                   &t.tm_sec) != 6) {
            return -1;
        }
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        rtc_set(t);
        return 0;
    }
    if (key == "mac") {
        unsigned b[6];
        char extra;
        if (sscanf(value.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &extra) != 6) {
            return -1;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        mac_ = value;
        return 0;
    }
    if (!to_int(value, 0, 0, 1, &v)) return -1;
    if (key == "rtc_stopped") {
        rtc_set_stopped(v != 0);
        return 0;
    }
    if (key == "pca9545") {
        i2c_set_absent(1, kSimAddrPca9545, v == 0);
        return 0;
    }
    if (key.rfind("gpio.", 0) == 0 && to_int(key.substr(5), 10, 0, kSimGpioCount - 1, &n)) {
        return gpio_drive(n, v);
    }
    if (key.rfind("hdmi_signal.", 0) == 0 && to_int(key.substr(12), 10, 0, 3, &n)) {
        hdmi_set_signal(n, v);
        return 0;
    }
    if (key.rfind("i2c_absent.", 0) == 0 && key.size() > 13 && key[12] == '.') {
        int bus = 0, addr = 0;
        if (!to_int(key.substr(11, 1), 10, 0, 1, &bus) || !to_int(key.substr(13), 16, 0, 255, &addr)) return -1;
        i2c_set_absent(bus, static_cast<uint8_t>(addr), v != 0);
        return 0;
    }
    return -1;
}

int SimBoard::load_conf(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return -1;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || apply_setting(trim(line.substr(0, eq)), trim(line.substr(eq + 1))) != 0) {
            printf("simboard: %s:%d: bad line ignored\n", path.c_str(), lineNo);
        }
    }
    return 0;
}
