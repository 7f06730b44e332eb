// Centre to panel commands: audio levels, microphone DSP, environment
// readings, alarms and identity results.
#pragma once

#include <cstdint>

typedef enum {
    CNT_AUD_TYPE_MAIN = 0,
    CNT_AUD_TYPE_MIC = 1,
    CNT_AUD_TYPE_BRD = 2,
} eCntAudType;

// Most card-number bytes one 0x41 command carries (fewer than this).
constexpr uint32_t PANEL_IC_CARD_LEN_LIMIT = 32;

// 0x29: one audio level (LCD).
void CntCtrlSendAudInfoToPanel(uint8_t audType, uint8_t audVal);
// 0x31: the microphone DSP settings (new protocol).
void CntCtrlSendDspCfgToPanel();
// The 28 data bytes of 0x31.
void CntCtrlBuildDspCfg(uint8_t data[28]);
// 0x43: environment readings (LCD).
void CntCtrlSendEvnParaToPanel();
// The 32 data bytes of 0x43.
void CntCtrlBuildEvnPara(uint8_t data[32]);
// 0x44: the alarm action (LCD or vx70), then the charging-stand notice.
void CntCtrlSendAlarmActToPanel();
// 0x48: the class-over countdown (LCD or vx70), then the notice to the
// open-API service.
void CntCtrlSendClassOverTipsTimeToPanel(uint8_t time);
// 0x41: a card authentication result (LCD or vx70; fewer than 32 card bytes),
// then the notice to the open-API service.
void CntCtrlSendIcAuthResultToPanel(uint8_t type, uint8_t result, uint32_t dataLen, const uint8_t* dataP);
