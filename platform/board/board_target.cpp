// The real board's back end: the media processor's kernel driver does this
// work on the box. This build carries no driver, so every access fails.
#include "platform/board/board.h"

int board_start()
{
    return -1;
}

int board_sys_pin_set(uint32_t, uint32_t)
{
    return -1;
}

int board_sys_pin_get(uint32_t, uint32_t*)
{
    return -1;
}

int board_reg_read(uint32_t, uint32_t*)
{
    return -1;
}

int board_reg_write(uint32_t, uint32_t)
{
    return -1;
}

int board_i2c_write(int, uint8_t, const uint8_t*, const uint8_t*, uint32_t)
{
    return -1;
}

int board_i2c_read(int, uint8_t, const uint8_t*, uint8_t*, uint32_t)
{
    return -1;
}
