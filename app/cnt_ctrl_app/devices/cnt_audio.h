// The two PT2314 audio processors and the small I2C wrappers of the EDID
// memory, the PCA9545 switch and the HDMI switch registers.
#pragma once

#include <cstdint>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "platform/vos/vos.h"

extern const uint8_t amp_para[4];
extern const uint8_t bass_para[16];
extern const uint8_t treble_para[16];

int CntCtrlAudioModuleInit();
void CntCtrlSetAudio();
void CntCtrlSetAudioVolum();
void CntCtrlSetCurBrdAudio();
void CntCtrlSetMinAudioVolum(int src);
eOsBool DevNeedUseHdmiAudio(int src);

int write_pt2314_cmd(uint8_t cmd);
int CntReadHdmiEdidInfo(uint8_t* dataP, uint16_t dataLen);
int CntReadPca9545(uint8_t* dataP);
int CntWritePca9545(uint8_t data);
int read_video_switch_i2c_reg(uint8_t slaveAddr, uint8_t reg, uint8_t* dataP, uint16_t dataLen);
int write_video_switch_i2c_reg(uint8_t slaveAddr, uint8_t reg, const uint8_t* dataP, uint16_t dataLen);

// The room's audio state as the sequences use it, gathered from the settings
// and the runtime state at the start of each sequence.
typedef struct {
    eCntArchType arch;
    eOsBool qm74;
    eOsBool sfp;
    // Settings.
    uint8_t audioAmp, audioBass, audioTreble;
    uint8_t micAmp, micBass, micTreble;
    uint8_t dftAudioVol;
    uint8_t micVoiceLimit;
    uint8_t ampType;
    eOsBool wireless5gMic;
    eOsBool embeddedEdid;
    eOsBool qm74PwrOffMicDis;
    // Runtime state.
    int curAudio;  // eAudiotType
    uint8_t audioVol;
    uint8_t micVol;
    eOsBool micOn;
    eOsBool mute;
    uint8_t brdVol;
    int8_t brdGain;
    uint16_t brdSesId;
    eOsBool onlyAmp;
    eOsBool micOpenDelay;
    eOsBool extAudio;
    eOsBool angPcAudio;
    // DevNeedUseHdmiAudio by source 0..5.
    eOsBool hdmiAudio[6];
} tAudioCtrlState;

void CntAudioReadState(tAudioCtrlState* st);
// The sequences on a given state.
void CntAudioApplyRouting(const tAudioCtrlState* st);
void CntAudioApplyVolume(const tAudioCtrlState* st);
void CntAudioApplyBrdVolume(const tAudioCtrlState* st);
void CntAudioApplyMinVolume(const tAudioCtrlState* st, int src);

// The secondary display's current input (ePrjInputType), 0 when none.
int CntGetSecDispCurInput();
