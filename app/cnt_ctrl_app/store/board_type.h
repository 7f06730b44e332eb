// Board type and feature flags, read from the hardware-version inputs at start.
#pragma once

#include "platform/vos/vos.h"

typedef enum {
    CNT_ARCH_TYPE_OLD_VTX = 0,
    CNT_ARCH_TYPE_QM_XX = 1,
    CNT_ARCH_TYPE_NEW_V25_VTX = 2,
    CNT_ARCH_TYPE_ALL_IN_PC = 3,
    CNT_ARCH_TYPE_NEW_V30_VTX = 4,
    CNT_ARCH_TYPE_ALL_IN_PC_V20 = 5,
} eCntArchType;

// Board version (0..15) -> board type and flags; sets the board state.
void CntSetBoardVersion(uint8_t version);

eCntArchType GetCntArchType();
eOsBool IsCntSupportVlanCfg();
eOsBool IsCntSupportSfpPort();
eOsBool IsQm74DevType();
eOsBool IsNewEnergyStFlag();
eOsBool GetCntHdmiHpdSt();
// Start-up: the HDMI hot-plug path answered.
void CntSetHdmiHpdSt(eOsBool present);
