// Device-to-PC channel commands (0x24, 0x25).
#include "app/cnt_ctrl_app/devices/panel_tx_xconn.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"

#include <cstring>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/panel_tx_common.h"

namespace {

void send_to_device(uint8_t devId, const uint8_t* payload, uint32_t len)
{
    if (devId >= 251 && devId <= 253) {
        CntSendDataToChargeStub(payload, len);
    } else {
        panel_tx_send(payload, len);
    }
}

}  // namespace

void XconnSendData(uint8_t devId, uint32_t dat_len, const uint8_t* p_dat)
{
    if (dat_len > XCONN_DATA_MAX || (p_dat == nullptr && dat_len != 0)) return;
    uint8_t payload[XCONN_DATA_MAX + 3] = {static_cast<uint8_t>(dat_len + 2), 0x24, devId};
    if (dat_len != 0) memcpy(payload + 3, p_dat, dat_len);
    send_to_device(devId, payload, dat_len + 3);
}

void ReqDevSetupXconn(uint8_t devId, uint8_t action)
{
    if (devId == XCONN_DEV_SELF) {
        up::UpdateP2PStatus(XCONN_DEV_SELF, (action == 1 || action == 3) ? 2 : 1);
        return;
    }
    const uint8_t payload[4] = {3, 0x25, devId, action};
    send_to_device(devId, payload, sizeof payload);
}
