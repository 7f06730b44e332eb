// Board access: the processor's GPIO pins by the box's GPIO index, the two
// I2C buses and the clock chip.
#pragma once

#include <cstdint>
#include <ctime>

// Box GPIO index -> processor pin (0-15 system block, 18 + n UART0 pin n,
// 26 + n UART1 pin n, 52 + n ETH1 pin n).
extern const uint8_t gSigmaGpioBit[32];

// Arguments of the pin steps.
enum {
    SIGMA_PIN_MODE_UART = 0,
    SIGMA_PIN_MODE_GPIO = 1,
    SIGMA_PIN_DIR_IN = 0,
    SIGMA_PIN_DIR_OUT = 1,
};

// Output index 0..17 to level 0 or 1; 0 or -1.
int SetSigmaGpioOut(int index, int level);
// Input index 18..31; 0 or -1. Index 30 gives 0 and leaves *valueOut alone.
int GetSigmaGpioInputValue(int index, int* valueOut);

void sigma_board_set_uart_gpio(int mode, int direction, int pin, int uart, int value);
void sigma_board_set_eth1_gpio(int direction, int pin, int value);
// 0/1, or -1 for a pin outside 26-32 and 52-70 (or no register bus).
int sigma_board_gpio_read(int pin);

// I2C bus 0 (7-bit slave addresses) and its fixed devices.
int sigma_write_i2c_dev(uint8_t slaveAddr, uint8_t regAddr, const uint8_t* data, uint16_t len);
int sigma_read_i2c_dev(uint8_t slaveAddr, uint8_t regAddr, uint8_t* data, uint16_t len);
int sigma_write_pt2314_cmd(uint8_t cmd);
int sigma_write_rtc(uint8_t regAddr, const uint8_t* data, uint8_t len);
int sigma_read_rtc(uint8_t regAddr, uint8_t* data, uint8_t len);
// I2C bus 1.
int sigma_write_i2c1_dev(uint8_t slaveAddr, uint8_t regAddr, const uint8_t* data, uint16_t len);
int sigma_read_i2c1_dev(uint8_t slaveAddr, uint8_t regAddr, uint8_t* data, uint16_t len);
int sigma_read_pca9545(uint8_t* byteOut);
int sigma_write_pca9545(uint8_t byte);

// Clock chip.
uint8_t bin2bcd(uint8_t value);
int sigma_set_rtc_time(time_t seconds);
time_t sigma_read_rtc_time();
// Sets the system clock from the clock chip; -1 (clock left alone) when the
// chip cannot be read or holds no valid time.
int sigma_init_sys_time();
