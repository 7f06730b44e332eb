// Microphone charging stand: module start and the parser of the frames that
// arrive over USB.
#include <atomic>
#include <mutex>

#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "lib/frame_codec/frame_codec.h"

namespace {

// Parser state, kept across transfers so that a frame may span several.
// Owned by the receive task.
constexpr uint32_t kPayloadCap = 256;
uint8_t gPayload[kPayloadCap + 1];
tFrameDecoder gDec;
std::once_flag gDecOnce;

}  // namespace

void ParseChargeStubChanelMsg(uint32_t msgLen, const uint8_t* buff)
{
    std::call_once(gDecOnce,
                   [] { FrameDecoderInit(&gDec, gPayload, kPayloadCap, FRAME_ESC_PANEL, FRAME_OVF_RESTART); });
    for (uint32_t i = 0; i < msgLen; i++) {
        if (!FrameDecoderPut(&gDec, buff[i])) continue;
        uint32_t len = gDec.len & 0xFF;
        tDevMsgProcCb cb = ChargeStubMsgProcCb();
        if (cb != nullptr && len > 0) cb(gDec.buf, len);
        FrameDecoderReset(&gDec);
    }
}

int CntChargeStubModuleInit()
{
    SetParseUsbChnnlDataCbFunc(ParseChargeStubChanelMsg);
    return LibusbIntfInit();
}
