#include "app/cnt_ctrl_app/devices/env_sensor_poll.h"

#include <cstdio>

#include "app/cnt_ctrl_app/devices/modbus_rtu.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/env_para_rep.h"

namespace {

constexpr size_t kReadChunk = 128;

// Reads one sensor's reply until a second of silence or an error.
void read_reply(const tModuleBusRtuDeviceInfo& dev, const tUsbSerialRcvIo& io)
{
    tModuleBusGather g;
    ModuleBusGatherStart(g, 2u * dev.registerLengh + 5u);
    uint8_t buf[kReadChunk];
    for (;;) {
        const int n = UsbComRead(buf, sizeof buf);
        if (n > 0) {
            ModuleBusGatherFeed(g, buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0) {
            printf("Usb Serial Connect Fail\r\n");
            fflush(stdout);
        }
        io.sleepMs(1000);
        return;
    }
}

}  // namespace

int CntCtrlSendCmdToThirdEnvParaDev(int index)
{
    if (index < 0 || index >= MODULE_BUS_RTU_DEVICE_NUM) return -1;
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    sys_state_get_module_bus_rtu_device_table(table);
    const tModuleBusRtuDeviceInfo& dev = table[index];
    if (AdjustComPortPara(dev.baudRate, dev.evenOddBit, dev.stopBit, dev.dataBit) != 0) return -1;
    uint8_t req[MODULE_BUS_REQ_LEN];
    ModuleBusBuildRequest(dev, req);
    return UsbComSendDrained(req, sizeof req, 0);
}

void EnvParaPollCycle(const tUsbSerialRcvIo& io)
{
    env_para_cycle_begin();
    unsigned num = cnt_get_envpara_cfg_table()->envparaSensorNum;
    if (num > MODULE_BUS_RTU_DEVICE_NUM) num = MODULE_BUS_RTU_DEVICE_NUM;
    tModuleBusRtuDeviceInfo table[MODULE_BUS_RTU_DEVICE_NUM];
    sys_state_get_module_bus_rtu_device_table(table);
    for (unsigned i = 0; i < num; ++i) {
        if (!ModuleBusEntryPollable(table[i])) continue;
        if (CntCtrlSendCmdToThirdEnvParaDev(static_cast<int>(i)) != 0) {
            UsbComClose();
            io.sleepMs(1000);
            continue;
        }
        read_reply(table[i], io);
    }
    env_para_cycle_end();
}
