// Bytes from the RS485 sensors: a reply checked whole by
// ParseModuleBusRtuRspInfo (as a heap copy of its exact length) and fed in
// pieces through the reply gathering, against a table of every catalogue row
// with a register count the input may stretch. Input: one byte choosing the
// piece size and the stretch of the first entry, then the serial bytes.
#include <cstring>
#include <vector>

#include "app/cnt_ctrl_app/devices/modbus_rtu.h"
#include "app/cnt_ctrl_app/store/cfg_env_para.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"
#include "fuzz/fuzz_support.h"

namespace {

// Entry i: catalogue row i at address i + 1.
void fill_table(uint8_t stretch)
{
    static const struct {
        uint8_t maker, row;
    } rows[MODULE_BUS_RTU_DEVICE_NUM] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 5}, {2, 0}, {3, 0}};
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM] = {};
    for (unsigned i = 0; i < MODULE_BUS_RTU_DEVICE_NUM; ++i) {
        const tEnvParaDeviceInfo& r = envparaDevList[rows[i].maker][rows[i].row];
        table[i].manufacturer = r.manufacturer;
        table[i].sensorType = r.sensorType;
        table[i].functionCode = r.functionCode;
        table[i].registerLengh = r.registerLengh;
        table[i].data_parse = r.data_parse;
        table[i].addrCode = static_cast<uint8_t>(i + 1);
    }
    table[0].registerLengh = static_cast<uint16_t>(stretch & 0x7F);  // 0..127: some past the row
    sys_state_set_module_bus_rtu_device_table(table);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t ctl = data[0];
    fill_table(ctl);
    const std::vector<uint8_t> reply(data + 1, data + size);
    std::vector<uint8_t> exact(reply);
    exact.shrink_to_fit();
    ParseModuleBusRtuRspInfo(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size()));

    tModuleBusGather g;
    ModuleBusGatherStart(g, 2u * (ctl & 0x7F) + 5u);
    const size_t piece = 1 + (ctl >> 4);
    for (size_t off = 0; off < reply.size(); off += piece) {
        const size_t n = reply.size() - off < piece ? reply.size() - off : piece;
        ModuleBusGatherFeed(g, reply.data() + off, n);
        if (g.len > MODULE_BUS_GATHER_MAX) __builtin_trap();
    }
    env_para_cycle_begin();
    env_para_cycle_end();
    return 0;
}
