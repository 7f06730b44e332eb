// Panel to centre commands: length check, then one handler per command.
#include "app/cnt_ctrl_app/devices/panel_rx.h"
#include "app/cnt_ctrl_app/devices/device_hooks.h"

#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/panel_ic_reader.h"
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/devices/panel_send.h"
#include "app/cnt_ctrl_app/devices/panel_upgrade_msg.h"
#include "app/cnt_ctrl_app/store/state_links.h"
#include "app/cnt_ctrl_app/store/state_pwr_st.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

namespace {

constexpr uint8_t RF_STATUS_MIN_LEN = 12;
constexpr uint8_t CHARGE_5G_PLAIN_N = 25;
constexpr uint8_t CHARGE_5G_CRC_MIN_N = 27;

// A received payload: p[0] N, p[1] the command, data() the N - 1 data bytes.
struct Payload {
    const uint8_t* p;
    uint32_t n;
    uint8_t cmd() const { return p[1]; }
    const uint8_t* data() const { return p + 2; }
    uint32_t data_len() const { return n - 1; }
    uint32_t whole_len() const { return n + 1; }
};

void post_key_msg(uint16_t type, const uint8_t* data, uint32_t len)
{
    SendBntMsg(type, data, len);
}

// The data bytes as the message's record; the caller has checked their number.
template <typename T>
void post_key_record(uint16_t type, const Payload& pl)
{
    T rec;
    memcpy(&rec, pl.data(), sizeof rec);
    PostSvcRecord(eMSG_SRC_TYPE_KEY, type, rec);
}

// data[0] L, then L bytes; false when L runs past what arrived.
bool embedded_block(const Payload& pl, const uint8_t** blockP, uint32_t* lenP)
{
    if (pl.data_len() < 1) return false;
    uint32_t l = pl.data()[0];
    if (l > pl.data_len() - 1) return false;
    *blockP = pl.data() + 1;
    *lenP = l;
    return true;
}

eOsBool type_report(const Payload& pl)
{
    if (pl.n == 1) {
        SetPanelType(PANEL_TYPE_WITHOUT_LCD);
        SetPanelVx63Flag(eOS_FALSE);
        return eOS_TRUE;
    }
    if (pl.n == 2) {
        switch (pl.data()[0]) {
        case 1:
            SetPanelType(PANEL_TYPE_WITH_LCD);
            SetPanelVx63Flag(eOS_FALSE);
            return eOS_TRUE;
        case 2:
            SetPanelType(PANEL_TYPE_REACH);
            SetPanelVx63Flag(eOS_FALSE);
            return eOS_TRUE;
        case 3:
            IncPanelTypeStm32SwitchCnt();
            SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_REQ_DECODER_VERSION, nullptr, 0);
            return eOS_TRUE;
        case 4:
            SetPanelType(PANEL_TYPE_WITH_LCD);
            SetPanelVx63Flag(eOS_TRUE);
            return eOS_TRUE;
        default:
            break;
        }
    }
    SetPanelVx63Flag(eOS_FALSE);
    return eOS_FALSE;
}

// 5 GHz stand state: 24 plain data bytes, or data followed by their CRC (high byte first).
void charge_stub_5g_state(const Payload& pl)
{
    if (pl.n == CHARGE_5G_PLAIN_N) {
        post_key_msg(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, pl.data(), pl.data_len());
        return;
    }
    if (pl.n < CHARGE_5G_CRC_MIN_N) return;
    const uint32_t len = pl.n - 3;
    const uint16_t got = static_cast<uint16_t>((pl.data()[len] << 8) | pl.data()[len + 1]);
    if (CalCRC16(pl.data(), len) != got) return;
    printf("rcv 5g charge stub message\n");
    post_key_msg(eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT, pl.data(), len);
}

void charge_stub_lock_req(const Payload& pl)
{
    if (pl.n < 3 || pl.data()[0] != 1) return;
    if (pl.data()[1] == 1 || (pl.n > 3 && (pl.data()[2] == 1 || pl.data()[2] == 2))) SendLockCfgToMicChargeStub();
}

// RF device status: data[0] channel, data[1] S, then S status bytes.
void rf_dev_status(const Payload& pl)
{
    if (pl.data_len() < 2) return;
    const uint8_t ch = pl.data()[0];
    const uint8_t s = pl.data()[1];
    if (ch >= CNT_RF_DEV_MAX || s < RF_STATUS_MIN_LEN) return;
    if (s > pl.data_len() - 2) return;
    const uint8_t* status = pl.data() + 2;
    // The messages carry the channel and the S status bytes, without S.
    tSvcRfDevStatusMsg rec;
    rec.channel = ch;
    memcpy(rec.status, status, s);
    const uint32_t len = offsetof(tSvcRfDevStatusMsg, status) + s;
    if (PostSvcRecord(eMSG_SRC_TYPE_SERIAL, eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE, rec, len) != 0) return;
    Rf_Dev_Timeout_Num[ch] = 0;
    const uint16_t pwrIdx = static_cast<uint16_t>((status[2] << 8) | status[3]);
    if (pwrIdx != sys_state_get_rf_dev_pwr_st_idx(ch)) {
        PostSvcRecord(eMSG_SRC_TYPE_SERIAL, eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT, rec, len);
    }
}

void p2p_data(const Payload& pl)
{
    if (pl.data_len() < 1) return;
    if (IsPanelFwUpgradeTaskActive() == eOS_TRUE) {
        SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_P2P_DATA_INFO, pl.p, pl.whole_len());
        return;
    }
    up::SendP2PData(pl.data()[0], pl.data() + 1, pl.data_len() - 1);
}

void p2p_state(const Payload& pl)
{
    if (pl.n != 3) return;
    if (IsPanelFwUpgradeTaskActive() == eOS_TRUE) {
        SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_P2P_XCONN_INFO, pl.p, pl.whole_len());
        return;
    }
    up::UpdateP2PStatus(pl.data()[0], pl.data()[1]);
}

}  // namespace

uint16_t CalCRC16(const uint8_t* data, uint32_t size)
{
    uint16_t crc = 0;
    for (uint32_t i = 0; data != nullptr && i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int b = 0; b < 8; ++b) {
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

eOsBool process_msg(const uint8_t* p_msg, uint32_t pkg_len)
{
    if (p_msg == nullptr || pkg_len < 2) return eOS_FALSE;
    const Payload pl{p_msg, p_msg[0]};
    if (pl.n + 1 != pkg_len) {
        printf("rcv data error, len:%d, cmd:%x\n", static_cast<int>(pl.n), pl.cmd());
        return eOS_FALSE;
    }
    const uint8_t* block = nullptr;
    uint32_t blockLen = 0;
    switch (pl.cmd()) {
    case PANEL_RX_HDBT_PRJ_STATUS:
        post_key_msg(eSVC_MSG_TYPE_HDBT_PRJ_ST_REPORT, pl.p, pl.whole_len());
        break;
    case PANEL_RX_TYPE_REPORT:
        return type_report(pl);
    case PANEL_RX_KEY_EVENT:
        if (pl.n == 3) PanelKeyReport(pl.data()[0], pl.data()[1] != 0 ? eOS_TRUE : eOS_FALSE);
        break;
    case PANEL_RX_IP_TALK_AUDIO:
        if (embedded_block(pl, &block, &blockLen)) up::SendIpTalkDataToPeer(block, blockLen);
        break;
    case PANEL_RX_PN532_REPLY:
        if (embedded_block(pl, &block, &blockLen)) SendPn532RetDataToNfcLib(block, blockLen);
        break;
    case PANEL_RX_IP_TALK_SUPPORT:
        if (pl.n == 2) SetCntSupportIpTalk(pl.data()[0] == 1 ? eOS_TRUE : eOS_FALSE);
        break;
    case PANEL_RX_CFG_REQ:
        SendMsgToPanelUpgrade(ePANEL_UPGRADE_MSG_REQ_PANEL_VERSION, nullptr, 0);
        DevPanelConfigSetting();
        break;
    case PANEL_RX_WIRELESS_MIC_STATE:
        post_key_msg(eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST, pl.data(), pl.data_len());
        break;
    case PANEL_RX_CHARGE_STUB_STATE:
        post_key_msg(eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT, pl.data(), pl.data_len());
        break;
    case PANEL_RX_QRCODE_SCANNED:
        if (embedded_block(pl, &block, &blockLen)) {
            post_key_msg(eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ, block, blockLen);
        }
        break;
    case PANEL_RX_CHARGE_STUB_5G_STATE:
        charge_stub_5g_state(pl);
        break;
    case PANEL_RX_CHARGE_STUB_LOCK_REQ:
        charge_stub_lock_req(pl);
        break;
    case PANEL_RX_CHARGE_STUB_EQ_REQ:
        if (pl.n == 3 && pl.data()[0] == 1 && pl.data()[1] <= 1) SendDspEqCfgToMicChargeStub();
        break;
    case PANEL_RX_DEV_CTRL:
        if (pl.data_len() == sizeof(tSvcDevCtrlExtMsg))
            post_key_record<tSvcDevCtrlExtMsg>(eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT, pl);
        break;
    case PANEL_RX_USER_FEEDBACK:
        if (pl.data_len() == sizeof(tSvcUserFeedbackMsg)) {
            post_key_record<tSvcUserFeedbackMsg>(eSVC_MSG_TYPE_USER_FEEDBACK_ACT, pl);
        }
        break;
    case PANEL_RX_RF_DEV_STATUS:
        rf_dev_status(pl);
        break;
    case PANEL_RX_P2P_DATA:
        p2p_data(pl);
        break;
    case PANEL_RX_P2P_STATE:
        p2p_state(pl);
        break;
    default:
        break;
    }
    return eOS_FALSE;
}
