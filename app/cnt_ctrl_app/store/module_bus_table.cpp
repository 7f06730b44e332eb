#include "app/cnt_ctrl_app/store/module_bus_table.h"

// The environment-sensor link fills these in; until then the table is not
// kept and replies are not decoded.
void ModuleBusThirdEnvParaDeviceParse(tModuleBusRtuDeviceInfo*, const uint8_t*, uint16_t) {}

void sys_state_set_module_bus_rtu_device_table(const tModuleBusRtuDeviceInfo*) {}
