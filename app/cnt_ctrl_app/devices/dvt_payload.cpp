// Payload of the HDBaseT receiver (DVT) commands.
#include <cstring>

#include "app/cnt_ctrl_app/devices/prj_serial.h"

namespace {

constexpr size_t kSlotOffset = 9;
constexpr size_t kDelayOffset = 41;
constexpr size_t kChnOffset = 43;

// Copies a slot's length byte and command bytes into a field of fieldLen
// bytes; the length claims no more command bytes than the field holds.
void put_slot(uint8_t* field, size_t fieldLen, const uint8_t* slot)
{
    size_t n = slot[0];
    if (n > fieldLen - 1) n = fieldLen - 1;
    field[0] = static_cast<uint8_t>(n);
    memcpy(field + 1, slot + 1, n);
}

}  // namespace

int DvtBuildPayload(int dvtCmd, const tDvtPayloadArgs& args, uint8_t* out)
{
    uint8_t wire;
    uint8_t n;
    switch (dvtCmd) {
    case eCNT_TO_DVT_CMD_OPEN:
        wire = 2;
        n = 73;
        break;
    case eCNT_TO_DVT_CMD_SWITCH_CHANNEL:
        wire = 5;
        n = 73;
        break;
    case eCNT_TO_DVT_CMD_CLOSE:
        wire = 3;
        n = 39;
        break;
    case eCNT_TO_DVT_CMD_SCN_UP:
        wire = 6;
        n = 1;
        break;
    case eCNT_TO_DVT_CMD_SCN_DOWN:
        wire = 7;
        n = 1;
        break;
    case eCNT_TO_DVT_CMD_REQ_ST:
        wire = 8;
        n = 1;
        break;
    default:
        return -1;
    }
    memset(out, 0, DVT_PAYLOAD_MAX);
    out[0] = n;
    out[1] = wire;
    if (n == 1) return 2;
    const projector_cmd& c = *args.cmdSet;
    out[2] = 1;
    out[3] = c.baund_rate;
    out[4] = c.check_bit;
    out[5] = c.data_bit;
    out[6] = c.stop_bit;
    out[7] = static_cast<uint8_t>(args.scrollDelay >> 8);
    out[8] = args.scrollDelay == 0 ? 1 : static_cast<uint8_t>(args.scrollDelay);
    const size_t total = static_cast<size_t>(n) + 1;
    if (dvtCmd == eCNT_TO_DVT_CMD_CLOSE) {
        put_slot(out + kSlotOffset, total - kSlotOffset, c.cmd_close);
        return static_cast<int>(total);
    }
    put_slot(out + kSlotOffset, kDelayOffset - kSlotOffset, c.cmd_open);
    out[kDelayOffset] = static_cast<uint8_t>(args.pwrOffDelay >> 8);
    out[kDelayOffset + 1] = static_cast<uint8_t>(args.pwrOffDelay);
    if (args.chnSlot != nullptr) put_slot(out + kChnOffset, total - kChnOffset, args.chnSlot);
    return static_cast<int>(total);
}
