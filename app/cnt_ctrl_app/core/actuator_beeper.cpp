// The card reader's beeper, on the console's Caps Lock LED line.
#include <cstdio>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/console_led.h"

namespace {

int ic_reader_beep_set(bool on)
{
    int fd = console_led_open();
    if (fd < 0) {
        PrintErrorLine("open /dev/console fail");
        fflush(stdout);
        return -1;
    }
    uint8_t leds = 0;
    int rc = console_led_get(fd, &leds);
    if (rc == 0) {
        leds = on ? static_cast<uint8_t>(leds | CONSOLE_LED_CAPS_LOCK)
                  : static_cast<uint8_t>(leds & ~CONSOLE_LED_CAPS_LOCK);
        rc = console_led_set(fd, leds);
    }
    console_led_close(fd);
    return rc;
}

}  // namespace

void StartIcReaderBeep()
{
    ic_reader_beep_set(true);
}

int32_t CloseIcReaderBeep(void*)
{
    return ic_reader_beep_set(false);
}
