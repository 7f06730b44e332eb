// Board access under the media SDK: the system-block pins, the processor's
// register bus and the two I2C buses. The SDK stand-in calls only these; the
// back end is chosen when the program is built (the simulated board here, the
// real target's driver on the box).
#pragma once

#include <cstdint>

// Powers the back end up for a new SDK instance: the simulated board takes its
// start state from $BOARD_ROOT/sim/board.conf and opens its control socket.
int board_start();

// System-block pins 0..15: drive a level (the pin becomes an output), or read
// the level on the pin. 0 or -1.
int board_sys_pin_set(uint32_t pin, uint32_t level);
int board_sys_pin_get(uint32_t pin, uint32_t* level);

// 32-bit registers of the processor's register bus. 0 or -1.
int board_reg_read(uint32_t addr, uint32_t* value);
int board_reg_write(uint32_t addr, uint32_t value);

// One I2C transfer on bus 0 or 1 to the device at the 8-bit address addr8:
// with sub non-null the register address byte is sent first. 0 when the
// device acknowledged every byte, -1 otherwise.
int board_i2c_write(int bus, uint8_t addr8, const uint8_t* sub, const uint8_t* data, uint32_t len);
int board_i2c_read(int bus, uint8_t addr8, const uint8_t* sub, uint8_t* data, uint32_t len);
