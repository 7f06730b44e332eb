// The processor's pins by the box's GPIO index.
#include <cstdio>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/media_ctrl_info.h"
#include "lib/sys_services/sys_services.h"

const uint8_t gSigmaGpioBit[32] = {
    14, 5,  9,  12, 27, 8,  60, 2,  52, 28, 6,  23, 53, 65, 3,  4,
    66, 29, 67, 32, 15, 70, 69, 68, 57, 64, 62, 61, 59, 54, 73, 63,
};

namespace {

const RMuint32 kUartMode[2] = {0x6C138, 0x6C238};
const RMuint32 kUartDir[2] = {0x6C130, 0x6C230};
const RMuint32 kUartData[2] = {0x6C134, 0x6C234};
const RMuint32 kEth1Mode = 0x26C00;
const RMuint32 kEth1DirLow = 0x26C04, kEth1DataLow = 0x26C08;
const RMuint32 kEth1DirHigh = 0x26C0C, kEth1DataHigh = 0x26C10;

struct gbus* pin_bus()
{
    return gTarvoMediaPlayCtrlInfo.pgbus;
}

// The SDK instance of the player's main video context, or NULL before the
// player has set up.
struct RUA* system_block_rua()
{
    multi_media_contex_type* ctx = gTarvoMediaPlayCtrlInfo.pMainVideoContext;
    return ctx != nullptr ? ctx->pRUA : nullptr;
}

bool is_system_block_output(int pin)
{
    switch (pin) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 12:
    case 14:
        return true;
    default:
        return false;
    }
}

}  // namespace

void sigma_board_set_uart_gpio(int mode, int direction, int pin, int uart, int value)
{
    if ((uart != 0 && uart != 1) || pin < 0 || pin > 7) return;
    struct gbus* bus = pin_bus();
    if (bus == nullptr) return;
    MutexLock(&gTarvoMediaPlayCtrlInfo.hardMutex);
    gbus_write_uint32(bus, kUartMode[uart], (mode != 0 ? 0x100u : 0x101u) << pin);
    gbus_write_uint32(bus, kUartDir[uart], (direction != 0 ? 0x101u : 0x100u) << pin);
    gbus_write_uint32(bus, kUartData[uart], ((value & 1) | 0x100u) << pin);
    MutexUnlock(&gTarvoMediaPlayCtrlInfo.hardMutex);
}

void sigma_board_set_eth1_gpio(int direction, int pin, int value)
{
    struct gbus* bus = pin_bus();
    if (bus == nullptr) return;
    RMuint32 dir = direction != 0 ? 1 : 0;
    RMuint32 val = value != 0 ? 1 : 0;
    MutexLock(&gTarvoMediaPlayCtrlInfo.hardMutex);
    RMuint32 mode = gbus_read_uint32(bus, kEth1Mode);
    gbus_write_uint32(bus, kEth1Mode, (mode & ~7u) | 6u);
    if (pin >= 52 && pin <= 67) {
        int n = pin - 52;
        gbus_write_uint32(bus, kEth1DirLow, (1u << (n + 16)) | (dir << n));
        gbus_write_uint32(bus, kEth1DataLow, (1u << (n + 16)) | (val << n));
    } else if (pin >= 68 && pin <= 70) {
        int n = pin - 68;
        gbus_write_uint32(bus, kEth1DirHigh, (1u << (n + 16)) | (dir << n));
        gbus_write_uint32(bus, kEth1DataHigh, (1u << (n + 16)) | (val << n));
    }
    MutexUnlock(&gTarvoMediaPlayCtrlInfo.hardMutex);
}

int sigma_board_gpio_read(int pin)
{
    RMuint32 reg, bit;
    if (pin >= 26 && pin <= 32) {
        reg = kUartData[1];
        bit = static_cast<RMuint32>(pin - 26);
    } else if (pin >= 52 && pin <= 67) {
        reg = kEth1DataLow;
        bit = static_cast<RMuint32>(pin - 52);
    } else if (pin >= 68 && pin <= 70) {
        reg = kEth1DataHigh;
        bit = static_cast<RMuint32>(pin - 68);
    } else {
        return -1;
    }
    struct gbus* bus = pin_bus();
    if (bus == nullptr) return -1;
    MutexLock(&gTarvoMediaPlayCtrlInfo.hardMutex);
    RMuint32 v = gbus_read_uint32(bus, reg);
    MutexUnlock(&gTarvoMediaPlayCtrlInfo.hardMutex);
    return static_cast<int>((v >> bit) & 1);
}

int SetSigmaGpioOut(int index, int level)
{
    if (index < 0 || index > 17 || (level != 0 && level != 1)) return -1;
    int pin = gSigmaGpioBit[index];
    if (is_system_block_output(pin)) {
        struct RUA* rua = system_block_rua();
        if (rua == nullptr) return -1;
        SystemBlock_GPIO_type gpio = {static_cast<RMuint32>(pin), static_cast<RMuint32>(level)};
        if (RUASetProperty(rua, SystemBlock, RMSystemBlockPropertyID_GPIO, &gpio, sizeof gpio, 0) != RM_OK) {
            PrintErrorLine("RUASetProperty set GPIO OUT fail\r");
            return -1;
        }
        return 0;
    }
    switch (pin) {
    case 23:
        sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, 5, 0, level);
        break;
    case 27:
    case 28:
    case 29:
        sigma_board_set_uart_gpio(SIGMA_PIN_MODE_GPIO, SIGMA_PIN_DIR_OUT, pin - 26, 1, level);
        break;
    case 52:
    case 53:
    case 60:
    case 65:
    case 66:
        sigma_board_set_eth1_gpio(SIGMA_PIN_DIR_OUT, pin, level);
        break;
    default:
        break;
    }
    return 0;
}

int GetSigmaGpioInputValue(int index, int* valueOut)
{
    if (valueOut == nullptr) return -1;
    if (index == 30) return 0;
    if (index == 20) {
        struct RUA* rua = system_block_rua();
        RMuint32 pin = gSigmaGpioBit[index];
        RMuint32 level = 0;
        if (rua == nullptr || RUAExchangeProperty(rua, SystemBlock, RMSystemBlockPropertyID_GPIOInput, &pin, sizeof pin,
                                                  &level, sizeof level) != RM_OK) {
            PrintErrorLine("RUASetProperty set GPIO OUT fail\r");
            return -1;
        }
        *valueOut = static_cast<int>(level);
        return 0;
    }
    if ((index >= 18 && index <= 19) || (index >= 21 && index <= 29) || index == 31) {
        int level = sigma_board_gpio_read(gSigmaGpioBit[index]);
        if (level < 0) {
            // No register bus: the input reads as low and the failure is reported.
            *valueOut = 0;
            return -1;
        }
        *valueOut = level;
        return 0;
    }
    PrintErrorLine("get gpio %d error\r\n", index);
    return -1;
}
