// The clock chip (PCF8563-compatible) and the system clock.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {
const uint8_t kRtcStopped = 0x20;
}

uint8_t bin2bcd(uint8_t value)
{
    return static_cast<uint8_t>((value / 10) * 16 + value % 10);
}

int sigma_set_rtc_time(time_t seconds)
{
    struct tm t;
    if (localtime_r(&seconds, &t) == nullptr) return 0;
    // Years from 2000 on carry the century bit; 2000 itself is year 00.
    bool century = t.tm_year >= 100;
    int year = century ? t.tm_year - 100 : t.tm_year;
    if (year < 0 || year > 99) return 0;
    uint8_t regs[9] = {
        kRtcStopped,
        0x00,
        bin2bcd(static_cast<uint8_t>(t.tm_sec)),
        bin2bcd(static_cast<uint8_t>(t.tm_min)),
        bin2bcd(static_cast<uint8_t>(t.tm_hour)),
        bin2bcd(static_cast<uint8_t>(t.tm_mday)),
        bin2bcd(static_cast<uint8_t>(t.tm_wday)),
        static_cast<uint8_t>(bin2bcd(static_cast<uint8_t>(t.tm_mon + 1)) | (century ? 0x80 : 0x00)),
        bin2bcd(static_cast<uint8_t>(year)),
    };
    sigma_write_rtc(0, regs, sizeof regs);
    VosSleep(20);
    const uint8_t run = 0x00;
    return sigma_write_rtc(0, &run, 1);
}

time_t sigma_read_rtc_time()
{
    uint8_t r[9] = {};
    if (sigma_read_rtc(0, r, sizeof r) != 0) {
        PrintErrorLine("get rtc time from hardware fail");
        return 0;
    }
    struct tm t = {};
    t.tm_sec = ((r[2] >> 4) & 0x7) * 10 + (r[2] & 0xF);
    t.tm_min = ((r[3] >> 4) & 0x7) * 10 + (r[3] & 0xF);
    t.tm_hour = ((r[4] >> 4) & 0x3) * 10 + (r[4] & 0xF);
    t.tm_mday = ((r[5] >> 4) & 0x3) * 10 + (r[5] & 0xF);
    t.tm_wday = r[6] & 0x7;
    t.tm_mon = ((r[7] >> 4) & 0x1) * 10 + (r[7] & 0xF) - 1;
    t.tm_year = ((r[8] >> 4) & 0xF) * 10 + (r[8] & 0xF) + ((r[7] & 0x80) ? 100 : 0);
    t.tm_isdst = 0;
    if (r[0] != 0) {
        printf("rtc time is invalid");
        return 0;
    }
    time_t v = mktime(&t);
    return v < 0 ? 0 : v;
}

int sigma_init_sys_time()
{
    time_t t = sigma_read_rtc_time();
    // No time from the chip: keep the system clock as it is rather than
    // setting 1970; the network time synchronisation sets it later.
    if (t == 0) return -1;
    return sys_action_settimeofday(t);
}
