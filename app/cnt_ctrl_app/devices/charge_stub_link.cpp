// Messages to the charging stand: framing and the three stand messages.
#include "app/cnt_ctrl_app/devices/charge_stub_link.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/cnt_ctrl_app/devices/charge_stub_usb.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/state_charge_stub.h"
#include "lib/frame_codec/frame_codec.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint32_t kPayloadLimit = 256;
constexpr uint8_t kCmdEq = 0x50;
constexpr uint8_t kCmdLock = 0x49;
constexpr uint8_t kCmdKeepAlive = 0x39;
constexpr uint32_t kDescLen = 32;
constexpr uint32_t kBandNum = 6;
constexpr uint32_t kBandLen = 5;

bool band_valid(const dspeq_band_cfg& b)
{
    return b.enable != 0 && b.frequency >= 20 && b.frequency <= 8000 && b.gain >= -120 && b.gain <= 120 && b.q >= 1 &&
           b.q <= 100;
}

void put_band(uint8_t* p, uint8_t type, uint16_t freq, int32_t gain, uint8_t q)
{
    p[0] = type;
    p[1] = static_cast<uint8_t>(freq >> 8);
    p[2] = static_cast<uint8_t>(freq & 0xFF);
    p[3] = static_cast<uint8_t>(gain & 0xFF);
    p[4] = q;
}

}  // namespace

void CntSendDataToChargeStub(const uint8_t* p_dat, uint32_t dat_len)
{
    if (p_dat == nullptr || dat_len >= kPayloadLimit) return;
    uint8_t frame[FrameEncodedMax(kPayloadLimit)];
    int n = FrameEncode(p_dat, dat_len, frame, sizeof frame);
    if (n < 0) return;
    if (static_cast<uint32_t>(n) > CHARGE_STUB_XFER_MAX) {
        PrintErrorLine("charge stub frame of %d bytes is over %u, not sent\n", n, CHARGE_STUB_XFER_MAX);
        return;
    }
    libusb_bulk_send(frame, static_cast<uint32_t>(n));
}

void SendKeepAliveToChargeStub(uint8_t sysState)
{
    if (sys_state_get_charge_stub_exist_flag() != eOS_TRUE) return;
    uint8_t buf[3 + kDescLen] = {static_cast<uint8_t>(2 + kDescLen), kCmdKeepAlive, sysState};
    {
        auto desc = sys_cfg_get_dev_desc();
        memcpy(buf + 3, desc.get(), GbTextWholeLen(desc.get(), kDescLen));
    }
    CntSendDataToChargeStub(buf, sizeof buf);
}

void SendLockCfgToMicChargeStub()
{
    const uint8_t buf[5] = {0x04, kCmdLock, 0x01, static_cast<uint8_t>(sys_cfg_get_mic_lock_delay()),
                            sys_get_5g_mic_ffp_enable()};
    CntSendDataToChargeStub(buf, sizeof buf);
}

void SendDspEqCfgToMicChargeStub()
{
    cnt_5g_mic_cfg cfg;
    {
        auto g = sys_get_5g_mic_cfg();
        cfg = *g;
    }
    uint8_t buf[5 + kBandNum * kBandLen] = {0, kCmdEq, 0x01, 0x01, 0};
    uint32_t k = 0;
    for (uint32_t i = 0; i < kBandNum; i++) {
        const dspeq_band_cfg& b = cfg.bandCfg[i];
        if (!band_valid(b)) continue;
        put_band(buf + 5 + k * kBandLen, b.type, b.frequency, b.gain, b.q);
        k++;
    }
    if (k == 0) {
        put_band(buf + 5, 2, 1000, 0, 7);
        k = 1;
    }
    const uint32_t n = 4 + kBandLen * k;
    buf[0] = static_cast<uint8_t>(n);
    buf[4] = static_cast<uint8_t>(k);
    CntSendDataToChargeStub(buf, n + 1);
    std::string line = "SendDspEqCfgToMicChargeStub: bufLen = " + std::to_string(n + 1) + " \nbuf: ";
    char hex[4];
    for (uint32_t i = 0; i <= n; i++) {
        snprintf(hex, sizeof hex, "%02x ", buf[i]);
        line += hex;
    }
    line += "\n";
    fputs(line.c_str(), stdout);
}
