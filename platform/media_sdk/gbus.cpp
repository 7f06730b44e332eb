// The processor's low-level device and register bus, over the board interface.
#include <cstring>
#include <new>

#include "platform/board/board.h"
#include "platform/media_sdk/gbus.h"

// Hands out small heap objects that stand for the device and its bus, while the register traffic
// itself goes straight to the board functions. A bus only keeps the pointer it was opened with,
// and closing it leaves the device open.
struct llad {
    int open;
};

struct gbus {
    struct llad* pLlad;
};

struct llad* llad_open(const char* deviceName)
{
    if (deviceName == nullptr || strcmp(deviceName, "0") != 0) return nullptr;
    return new (std::nothrow) llad{1};
}

void llad_close(struct llad* pLlad)
{
    delete pLlad;
}

struct gbus* gbus_open(struct llad* pLlad)
{
    if (pLlad == nullptr) return nullptr;
    return new (std::nothrow) gbus{pLlad};
}

void gbus_close(struct gbus* pGbus)
{
    delete pGbus;
}

RMuint32 gbus_read_uint32(struct gbus* pGbus, RMuint32 address)
{
    RMuint32 value = 0;
    // A null bus and a failed board read both give 0, so callers can't tell them from a register
    // holding 0.
    if (pGbus == nullptr || board_reg_read(address, &value) != 0) return 0;
    return value;
}

void gbus_write_uint32(struct gbus* pGbus, RMuint32 address, RMuint32 data)
{
    if (pGbus == nullptr) return;
    board_reg_write(address, data);
}
