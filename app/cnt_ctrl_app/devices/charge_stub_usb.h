// The charging stand's USB channel: detection, open and close, the receive
// task and the bulk send. The frames it carries are handled in
// charge_stub.cpp (parser) and charge_stub_link.cpp (messages).
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"

class UsbBulkLink;

// The stand's USB ids and endpoints.
constexpr uint16_t CHARGE_STUB_VENDOR = 0x0483;
constexpr uint16_t CHARGE_STUB_PRODUCT = 0x5750;
constexpr uint8_t CHARGE_STUB_EP_IN = 0x81;
constexpr uint8_t CHARGE_STUB_EP_OUT = 0x01;
// Largest transfer and largest frame (delimiters included).
constexpr uint32_t CHARGE_STUB_XFER_MAX = 64;
// Errors in a row that close the channel.
constexpr uint32_t CHARGE_STUB_ERR_LIMIT = 3;

// Handler of the bytes of one received transfer.
typedef void (*tUsbChnnlParseCb)(uint32_t msgLen, const uint8_t* buff);
void SetParseUsbChnnlDataCbFunc(tUsbChnnlParseCb cbFun);
// The frame handler registered with SetDevMsgProcCallBack (null until then).
tDevMsgProcCb ChargeStubMsgProcCb();

// Opens the stand when it is plugged in and starts the receive task: 0, or
// -1 when the task cannot start.
int LibusbIntfInit();
// Whether the stand is attached (enumeration).
bool AssertChargeStubPluged();
// One bulk OUT transfer of a framed message under the handle's lock: 0, or
// -1 when the stand is not open or the transfer failed (counted).
int libusb_bulk_send(const uint8_t* buf, uint32_t num);

// The receive task's body, one turn at a time (tests drive it): opens a
// closed channel (or waits for the stand), then reads one transfer.
void LibusbBulkRecStep();
void* LibusbBulkRecTask(void* argP);

// Tests: replaces the channel's link (the module owns it; null restores the
// board's) and resets the counters; closes a channel that is open.
void ChargeStubUseLink(UsbBulkLink* link);
// Tests: the pauses of the receive task (absent stand, after an error close).
void ChargeStubSetPauses(uint32_t absentMs, uint32_t afterErrorMs);

// The USB frame parser: feeds the bytes of one transfer to the frame
// assembler (panel escapes) and hands each complete payload to the frame
// handler; a payload reaching 256 bytes is dropped.
void ParseChargeStubChanelMsg(uint32_t msgLen, const uint8_t* buff);
