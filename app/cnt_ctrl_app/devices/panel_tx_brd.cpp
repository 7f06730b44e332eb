// Broadcast titles to the panel (0x23, 0x26).
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/cnt_ctrl_app/store/state_record.h"

#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/store/brd_session_info.h"

namespace {

constexpr uint8_t kBrdNameMax = 32;

}  // namespace

uint8_t PanelBrdNameLen(uint8_t nameLen, const char* nameP)
{
    if (nameP == nullptr) return 0;
    if (nameLen <= kBrdNameMax) return nameLen;
    unsigned single = 0;
    for (unsigned i = 0; i < kBrdNameMax; ++i) {
        if (static_cast<uint8_t>(nameP[i]) < 0x80) ++single;
    }
    return (single % 2) != 0 ? kBrdNameMax + 1 : kBrdNameMax;
}

void CntCtrlSendBrdSessionCmd(uint16_t sessId, uint8_t nameLen, const char* nameP)
{
    if (!panel_tx_lcd()) return;
    const uint8_t len = PanelBrdNameLen(nameLen, nameP);
    uint8_t payload[5 + kBrdNameMax + 1] = {static_cast<uint8_t>(len + 4), 0x23, static_cast<uint8_t>(sessId >> 8),
                                            static_cast<uint8_t>(sessId & 0xFF), len};
    if (len != 0) memcpy(payload + 5, nameP, len);
    panel_tx_send(payload, len + 5u);
}

void CntCtrlSendBrdContentCmd(uint8_t nameLen, const char* nameP)
{
    if (!panel_tx_lcd()) return;
    const uint8_t len = PanelBrdNameLen(nameLen, nameP);
    uint8_t payload[3 + kBrdNameMax + 1] = {static_cast<uint8_t>(len + 2), 0x26, len};
    if (len != 0) memcpy(payload + 3, nameP, len);
    panel_tx_send(payload, len + 3u);
}

void CntCtrlSendBrdInfoToPanel()
{
    if (!panel_tx_lcd()) return;
    if (sys_state_get_brd_ses_id() == 0) {
        CntCtrlSendBrdSessionCmd(0, 0, nullptr);
        CntCtrlSendBrdContentCmd(0, nullptr);
        return;
    }
    stream_descr_info_t info;
    CopyBrdSessionInfo(&info);
    char sessName[sizeof info.sessName + 1] = {};
    char fileName[sizeof info.fileName + 1] = {};
    memcpy(sessName, info.sessName, sizeof info.sessName);
    memcpy(fileName, info.fileName, sizeof info.fileName);
    const uint16_t sessId = info.sessId;
    CntCtrlSendBrdSessionCmd(sessId, static_cast<uint8_t>(strlen(sessName)), sessName);
    CntCtrlSendBrdContentCmd(static_cast<uint8_t>(strlen(fileName)), fileName);
}
