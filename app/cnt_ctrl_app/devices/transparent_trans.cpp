/*
 * Carries command bytes out on the USB-serial line and packs whatever comes back into one response
 * record. The line settings and the last command are shared between tasks under g_ttMutex, while
 * the gathered answer belongs to the receive task and has no lock. Writing a command does not
 * store it: the caller has to pass it to SetTransparentTransmissionCmd as well, because the
 * response takes its id and index from there. On the way back each receive step reads once, and
 * the first read that yields nothing closes the answer and posts it.
 */
#include "app/cnt_ctrl_app/devices/transparent_trans.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

// Passed on as the hold time after a write, during which the port stays locked.
constexpr uint32_t kAfterWriteMs = 100;

std::atomic<uint8_t> gThirdRfDevEnable{0};
std::atomic<uint8_t> gRs485SerialEnable{0};
// The line settings and the last command, read by the receive task.
std::mutex g_ttMutex;
SerialPortCfgInfo gRs485SerialPortCfg = {};
tTransparentTransmissionCmd gTransparentTransmissionCmd = {};

// Bytes of the answer so far (receive task only).
uint8_t g_pending[TRANSPARENT_CMD_MAX];
uint32_t g_pendingLen = 0;

}  // namespace

uint8_t get_third_rf_dev_cfg_enable()
{
    return gThirdRfDevEnable.load();
}

void set_third_rf_dev_cfg_enable(uint8_t able)
{
    gThirdRfDevEnable.store(able);
}

uint8_t get_rs485_Serial_cfg_enable()
{
    return gRs485SerialEnable.load();
}

void set_rs485_Serial_cfg_enable(uint8_t able)
{
    gRs485SerialEnable.store(able);
}

uint8_t get_transparent_transmission_enable()
{
    return gThirdRfDevEnable.load() != 0 && gRs485SerialEnable.load() != 0 ? 1 : 0;
}

SerialPortCfgInfo get_rs485_serial_port_cfg()
{
    std::lock_guard<std::mutex> lock(g_ttMutex);
    return gRs485SerialPortCfg;
}

void set_rs485_serial_port_cfg(const SerialPortCfgInfo* dataP)
{
    if (dataP == nullptr) return;
    // Starts as a full copy, so baud index and parity code pass through unchanged and only the two
    // format codes are translated.
    SerialPortCfgInfo cfg = *dataP;
    if (dataP->dataBit == 0 || dataP->dataBit == 1) {
        cfg.dataBit = dataP->dataBit == 0 ? 7 : 8;
    } else {
        PrintErrorLine("USB com unsupported data bits: %d\r\n", dataP->dataBit);
        return;
    }
    // Code 1 (1.5 stop bits) goes out as 2, which a receiver of 1, 1.5 or 2
    // stop bits takes.
    if (dataP->stopBit <= 2) {
        cfg.stopBit = dataP->stopBit == 0 ? 1 : 2;
    } else {
        PrintErrorLine("USB com unsupported stop bits: %d\r\n", dataP->stopBit);
        return;
    }
    // Taken only after both codes were accepted, so a bad code leaves the old settings whole,
    // never half replaced.
    std::lock_guard<std::mutex> lock(g_ttMutex);
    gRs485SerialPortCfg = cfg;
}

void SetTransparentTransmissionCmd(const tTransparentTransmissionCmd* transCmdP)
{
    if (transCmdP == nullptr) return;
    std::lock_guard<std::mutex> lock(g_ttMutex);
    gTransparentTransmissionCmd = *transCmdP;
}

uint8_t GetTransparentTransmissionId()
{
    std::lock_guard<std::mutex> lock(g_ttMutex);
    return gTransparentTransmissionCmd.id;
}

uint32_t GetTransparentTransmissionResIndex()
{
    std::lock_guard<std::mutex> lock(g_ttMutex);
    return gTransparentTransmissionCmd.resIndex;
}

int TransparentTransmissionCmdToSerial(const tTransparentTransmissionCmd* transCmdP)
{
    if (transCmdP == nullptr || get_rs485_Serial_cfg_enable() == 0) return -1;
    // Checked before the bytes are used, since len comes with the command and would otherwise let
    // the write run past the largest command.
    if (transCmdP->len > TRANSPARENT_CMD_MAX) {
        PrintErrorLine("transparent transmission command of %u bytes, at most %u\n", transCmdP->len,
                       TRANSPARENT_CMD_MAX);
        return -1;
    }
    const SerialPortCfgInfo cfg = get_rs485_serial_port_cfg();
    AdjustComPortPara(cfg.baudRate, cfg.verifySerialOddEven, cfg.stopBit, cfg.dataBit);
    // Gives -1 if the port is still closed after the settings call above, which tries to open it.
    return UsbComSendDrained(transCmdP->cmd, transCmdP->len, kAfterWriteMs);
}

void TransparentTransmissionGather(const uint8_t* data, uint32_t n)
{
    if (data == nullptr) return;
    // Cannot go below zero, because take never exceeds the room left. With 200 bytes pending and
    // 100 arriving, room is 56: 56 are kept and 44 dropped.
    const uint32_t room = TRANSPARENT_CMD_MAX - g_pendingLen;
    const uint32_t take = n < room ? n : room;
    memcpy(g_pending + g_pendingLen, data, take);
    g_pendingLen += take;
}

void TransparentTransmissionQuiet()
{
    // Silence with nothing gathered posts no record, so an idle line stays quiet towards the
    // manager.
    if (g_pendingLen == 0) return;
    tTransparentTransmissionCmd rsp = {};
    {
        // The lock covers only the copy of id and index; the record is posted without it. They are
        // the values stored at this moment.
        std::lock_guard<std::mutex> lock(g_ttMutex);
        rsp.id = gTransparentTransmissionCmd.id;
        rsp.resIndex = gTransparentTransmissionCmd.resIndex;
    }
    rsp.len = g_pendingLen;
    memcpy(rsp.cmd, g_pending, g_pendingLen);
    g_pendingLen = 0;
    PostSvcRecord(eMSG_SRC_TYPE_SERIAL, eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE, rsp);
}

void TransparentTransmissionRcvStep(const tUsbSerialRcvIo& io)
{
    if (!UsbComIsOpen()) {
        // The result is not needed: after the pause the next step tests UsbComIsOpen again, so a
        // missing adapter is retried about once a second.
        UsbComOpen();
        io.sleepMs(1000);
        return;
    }
    uint8_t buf[TRANSPARENT_CMD_MAX];
    const int n = UsbComRead(buf, sizeof buf);
    if (n > 0) {
        TransparentTransmissionGather(buf, static_cast<uint32_t>(n));
        return;
    }
    if (n < 0) {
        // A hang-up or a gone adapter: the next step reopens the port.
        UsbComClose();
        return;
    }
    // Reached only when the read returned 0, that is, no bytes came in its waiting time.
    TransparentTransmissionQuiet();
}
