// Serial-port helpers shared by the panel, projector, clock and USB-serial
// ports.
#pragma once

// Opens a device path (already a full path) read-write without making it the
// controlling terminal, then discards pending input and output. fd or -1.
int OpenDev(const char* Dev);
// Character size 7 or 8, stop bits 1 or 2, parity 'N', 'O', 'E' or 'S' (either
// case); raw input and output, applied at once. 0 or -1.
int Set_Parity(int fd, int databits, int stopbits, int parity);
// 115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200 or 300 baud both ways;
// any other value leaves the speed unchanged.
void Set_speed(int fd, int speed);
// Raw mode (no line editing, no translation, 8-bit characters). 0 or -1.
int Set_SerialRaw(int fd);
