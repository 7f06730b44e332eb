// Panel-device channel and software download: the port-8207 task, the
// channel to one device behind the box and its time-out, the download to the
// box itself (device 254).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vos/vos.h"

constexpr uint8_t P2P_DEV_NONE = 255;
constexpr uint8_t P2P_DEV_SELF = 254;
// Most data bytes the device side hands over at once.
constexpr uint32_t P2P_DEV_DATA_MAX = 128;

// A connect request has set the channel up (cleared by a reset).
eOsBool IsP2pSendDataFlag();
// Once a second (manager tick): closes a valid channel after ten seconds
// without device data.
void DevP2PConnTimeTick();
// The device side's answer to a channel request (1 closed or refused, 2 open).
void UpdateP2PStatus(uint8_t rf_dev_id, uint8_t status);
// Data of the device side for the PC: sent only over a valid channel of that
// device, at most 128 bytes.
void SendP2PData(uint8_t devId, const uint8_t* data, uint32_t len);
// Resets the channel to idle.
void ResetP2PConnction();
// The port-8207 task; never returns.
void* DevP2PConnRevTask(void* argP);
// One datagram received on port 8207 from fromNet:fromPort (network order,
// host order).
void ProcP2PDatagram(const uint8_t* data, size_t len, uint32_t fromNet, uint16_t fromPort);

// Channel data for the box itself: the version query and the download.
void ProcP2PSelfData(const uint8_t* data, uint32_t len);
// Sends a download result (03 A2 cmdType result) over the channel.
void dev_send_app_update_rsp(uint8_t cmdType, uint8_t result);
