// The board interface served by the simulated board.
#include <cstdio>
#include <string>

#include "platform/board/board.h"
#include "platform/board/sim/sim_board.h"
#include "platform/board/sim/sim_uart.h"
#include "platform/sys/sys.h"

namespace {

// The board's network interface: its MAC address file, unless the root
// already has one.
void sim_net_if_start(const std::string& mac)
{
    const std::string abs = "/sys/class/net/eth0/address";
    FILE* f = fopen(board_path(abs).c_str(), "r");
    if (f != nullptr) {
        fclose(f);
        return;
    }
    if (board_mkdirs("/sys/class/net/eth0") != 0) return;
    f = fopen(board_path(abs).c_str(), "w");
    if (f == nullptr) return;
    fprintf(f, "%s\n", mac.c_str());
    fclose(f);
}

}  // namespace

int board_start()
{
    SimBoard& b = sim_board();
    b.reset();
    // Without a board root there is no start file and no socket: nothing here
    // may touch the host's own paths.
    if (!board_root_set()) return 0;
    b.load_conf(board_path("/sim/board.conf"));
    sim_net_if_start(b.mac());
    board_mkdirs("/run");
    if (sim_socket_start(board_path("/run/simboard.sock")) != 0) {
        printf("simboard: cannot open the control socket\n");
    }
    // The UARTs exist from power-on, whether or not a peer is attached.
    sim_uart_start(sim_uart_default_ports());
    return 0;
}

int board_sys_pin_set(uint32_t pin, uint32_t level)
{
    return sim_board().sys_pin_set(pin, level);
}

int board_sys_pin_get(uint32_t pin, uint32_t* level)
{
    return sim_board().sys_pin_get(pin, level);
}

int board_reg_read(uint32_t addr, uint32_t* value)
{
    if (value == nullptr) return -1;
    *value = sim_board().reg_read(addr);
    return 0;
}

int board_reg_write(uint32_t addr, uint32_t value)
{
    sim_board().reg_write(addr, value);
    return 0;
}

int board_i2c_write(int bus, uint8_t addr8, const uint8_t* sub, const uint8_t* data, uint32_t len)
{
    return sim_board().i2c_transfer(bus, addr8, false, sub, const_cast<uint8_t*>(data), len);
}

int board_i2c_read(int bus, uint8_t addr8, const uint8_t* sub, uint8_t* data, uint32_t len)
{
    return sim_board().i2c_transfer(bus, addr8, true, sub, data, len);
}
