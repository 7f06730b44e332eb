#include "app/cnt_ctrl_app/devices/modbus_rtu.h"

#include <cstring>

uint16_t Module_Bus_Crc16(const uint8_t* buf, uint32_t len)
{
    uint16_t crc = 0xFFFF;
    for (uint32_t i = 0; i < len; ++i) {
        crc ^= buf[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return static_cast<uint16_t>(crc << 8 | crc >> 8);
}

void ModuleBusBuildRequest(const tModuleBusRtuDeviceInfo& dev, uint8_t out[MODULE_BUS_REQ_LEN])
{
    out[0] = dev.addrCode;
    out[1] = dev.functionCode;
    out[2] = static_cast<uint8_t>(dev.registerStartAddress >> 8);
    out[3] = static_cast<uint8_t>(dev.registerStartAddress);
    out[4] = static_cast<uint8_t>(dev.registerLengh >> 8);
    out[5] = static_cast<uint8_t>(dev.registerLengh);
    const uint16_t crc = Module_Bus_Crc16(out, 6);
    out[6] = static_cast<uint8_t>(crc >> 8);
    out[7] = static_cast<uint8_t>(crc);
}

bool ModuleBusEntryPollable(const tModuleBusRtuDeviceInfo& dev)
{
    return dev.data_parse != nullptr && dev.registerLengh != 0 && dev.registerLengh <= MODULE_BUS_REG_MAX;
}

eOsBool ParseModuleBusRtuRspInfo(const uint8_t* p_msg, uint32_t pkg_len)
{
    if (p_msg == nullptr || pkg_len < 5) return eOS_FALSE;
    const uint32_t c = p_msg[2];
    if (c + 4 >= pkg_len || c > MODULE_BUS_DATA_MAX) return eOS_FALSE;
    const uint16_t crc = Module_Bus_Crc16(p_msg, c + 3);
    if (p_msg[c + 3] != static_cast<uint8_t>(crc >> 8) || p_msg[c + 4] != static_cast<uint8_t>(crc)) return eOS_FALSE;
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    sys_state_get_module_bus_rtu_device_table(table);
    for (tModuleBusRtuDeviceInfo& dev : table) {
        if (dev.addrCode != p_msg[0] || !ModuleBusEntryPollable(dev)) continue;
        dev.data_parse(&dev, p_msg + 3, static_cast<uint16_t>(c));
        break;
    }
    return eOS_TRUE;
}

void ModuleBusGatherStart(tModuleBusGather& g, size_t want)
{
    g.len = 0;
    g.want = want < MODULE_BUS_GATHER_MAX ? want : MODULE_BUS_GATHER_MAX;
}

void ModuleBusGatherFeed(tModuleBusGather& g, const uint8_t* p, size_t n)
{
    if (g.len + n > g.want) {
        g.len = 0;  // not this sensor's reply
        return;
    }
    memcpy(g.buf + g.len, p, n);
    g.len += n;
    if (g.len == g.want) {
        ParseModuleBusRtuRspInfo(g.buf, static_cast<uint32_t>(g.len));
        g.len = 0;
    }
}
