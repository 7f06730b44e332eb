// The charging stand's USB channel.
#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "lib/sys_services/sys_services.h"
#include "platform/usb_link/usb_link.h"
#include "platform/vos/vos.h"

namespace {

constexpr unsigned kRxTimeoutMs = 1000;
constexpr unsigned kTxTimeoutMs = 10;

std::mutex gMutexLibusbHandle;
// The link; replaced only while the receive task is not running (tests).
std::unique_ptr<UsbBulkLink> gLink;
std::atomic<uint32_t> gTxErrCnt{0};
std::atomic<uint32_t> gRxErrCnt{0};
std::atomic<tUsbChnnlParseCb> gParserMsgCbFunc{nullptr};
std::atomic<tDevMsgProcCb> gChargeChnnlMsgPrcCbFun{nullptr};
// Set by an error close: the next open waits first, so transfers that fail
// at once cannot spin open and close.
std::atomic<bool> gClosedOnError{false};
std::atomic<uint32_t> gAbsentPauseMs{3000};
std::atomic<uint32_t> gErrorPauseMs{1000};

std::once_flag gLinkOnce;

UsbBulkLink* new_board_link()
{
    return NewBoardBulkLink(CHARGE_STUB_VENDOR, CHARGE_STUB_PRODUCT, CHARGE_STUB_EP_IN, CHARGE_STUB_EP_OUT,
                            "chargestub");
}

UsbBulkLink& link()
{
    std::call_once(gLinkOnce, [] {
        if (!gLink) {
            gLink.reset(new_board_link());
        }
    });
    return *gLink;
}

// Caller holds gMutexLibusbHandle.
void OpenChargeStubChnnlIntf()
{
    link().open();
}

// Caller holds gMutexLibusbHandle.
void CloseChargeStubChnnlIntf()
{
    link().close();
    sys_state_set_charge_stub_exist_flag(eOS_FALSE);
    gTxErrCnt.store(0);
    printf("Close USB port!\n");
}

}  // namespace

void SetParseUsbChnnlDataCbFunc(tUsbChnnlParseCb cbFun)
{
    gParserMsgCbFunc.store(cbFun);
}

void SetDevMsgProcCallBack(tDevMsgProcCb cbFun)
{
    gChargeChnnlMsgPrcCbFun.store(cbFun);
}

tDevMsgProcCb ChargeStubMsgProcCb()
{
    return gChargeChnnlMsgPrcCbFun.load();
}

bool AssertChargeStubPluged()
{
    if (!link().present()) return false;
    printf("Charge stub is plug in\n");
    return true;
}

int libusb_bulk_send(const uint8_t* buf, uint32_t num)
{
    std::lock_guard<std::mutex> lk(gMutexLibusbHandle);
    UsbBulkLink& l = link();
    if (!l.is_open()) return -1;
    int rc = l.write(buf, static_cast<int>(num), kTxTimeoutMs);
    if (rc < 0) {
        gTxErrCnt.fetch_add(1);
        PrintErrorLine("bulk send faild, err: %s\n", l.error_name(rc));
        return -1;
    }
    gTxErrCnt.store(0);
    return 0;
}

void LibusbBulkRecStep()
{
    UsbBulkLink& l = link();
    if (!l.is_open()) {
        if (gClosedOnError.exchange(false)) VosSleep(gErrorPauseMs.load());
        if (AssertChargeStubPluged()) {
            std::lock_guard<std::mutex> lk(gMutexLibusbHandle);
            OpenChargeStubChnnlIntf();
        }
        if (!l.is_open()) {
            VosSleep(gAbsentPauseMs.load());
            return;
        }
    }
    sys_state_set_charge_stub_exist_flag(eOS_TRUE);
    uint8_t buf[CHARGE_STUB_XFER_MAX];
    int n = l.read(buf, sizeof buf, kRxTimeoutMs);
    if (n < 0) {
        PrintErrorLine("rcv libusb data failed,err: %s, ret:%d\n", l.error_name(n), n);
        gRxErrCnt.fetch_add(1);
    } else if (n > 0) {
        gRxErrCnt.store(0);
        if (auto cb = gParserMsgCbFunc.load()) cb(static_cast<uint32_t>(n), buf);
    }
    if (gRxErrCnt.load() >= CHARGE_STUB_ERR_LIMIT || gTxErrCnt.load() >= CHARGE_STUB_ERR_LIMIT) {
        gRxErrCnt.store(0);
        gTxErrCnt.store(0);
        PrintErrorLine("libusb txRx data timeout\n");
        std::lock_guard<std::mutex> lk(gMutexLibusbHandle);
        CloseChargeStubChnnlIntf();
        gClosedOnError.store(true);
    }
}

void* LibusbBulkRecTask(void* argP)
{
    (void)argP;
    for (;;) LibusbBulkRecStep();
    return nullptr;
}

int LibusbIntfInit()
{
    if (AssertChargeStubPluged()) {
        std::lock_guard<std::mutex> lk(gMutexLibusbHandle);
        OpenChargeStubChnnlIntf();
    }
    tVosTid tid;
    if (VosNewTask(LibusbBulkRecTask, nullptr, eOD_PRIO_MEDIUM, 8192, &tid) != eOD_RET_SUCCESS) {
        PrintErrorLine("Start LibusbBulkRecTask fail! \r\n");
        return -1;
    }
    return 0;
}

void ChargeStubUseLink(UsbBulkLink* l)
{
    std::lock_guard<std::mutex> lk(gMutexLibusbHandle);
    link();  // the default is made once, before it can be replaced
    gLink->close();
    gLink.reset(l != nullptr ? l : new_board_link());
    gRxErrCnt.store(0);
    gTxErrCnt.store(0);
    gClosedOnError.store(false);
}

void ChargeStubSetPauses(uint32_t absentMs, uint32_t afterErrorMs)
{
    gAbsentPauseMs.store(absentMs);
    gErrorPauseMs.store(afterErrorMs);
}
