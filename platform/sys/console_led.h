// The system console's keyboard LEDs (the card reader's beeper hangs on the
// Caps Lock LED line).
//
// On a console these are its LED control requests. A console path that is a
// plain file instead (a board root without a console) holds the LED state as
// one byte at offset 0; an empty file reads as 0.
#pragma once

#include <cstdint>

constexpr uint8_t CONSOLE_LED_CAPS_LOCK = 0x04;

// Opens "/dev/console" (board path) without making it the controlling
// terminal: the descriptor, or -1.
int console_led_open();
int console_led_get(int fd, uint8_t* leds);
int console_led_set(int fd, uint8_t leds);
void console_led_close(int fd);
