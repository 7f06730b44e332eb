// Publishers: device state and reports to the server and the local link.
#pragma once

#include <cstdint>

// Report mask of the partial device-state message.
typedef enum : uint32_t {
    eDEV_ST_REP_TYPE_MIN = 0,
    eDEV_ST_REP_TYPE_SYS_PWR = 0x1,
    eDEV_ST_REP_TYPE_PRJ_PWR = 0x2,
    eDEV_ST_REP_TYPE_LAMP_ST = 0x4,
    eDEV_ST_REP_TYPE_EXT_PWR_ST = 0x8,
    eDEV_ST_REP_TYPE_INPUT_CHNNL = 0x10,
    eDEV_ST_REP_TYPE_MAIN_AUDIO = 0x20,
    eDEV_ST_REP_TYPE_MIC_AUDIO = 0x40,
    eDEV_ST_REP_TYPE_TRB_REP = 0x80,
    eDEV_ST_REP_TYPE_IP_CALL_ST = 0x100,
    eDEV_ST_REP_TYPE_AUTH_INFO = 0x200,
    eDEV_ST_REP_TYPE_RF_DEV_ST = 0x400,
    eDEV_ST_REP_TYPE_PC_ST = 0x800,
    eDEV_ST_REP_TYPE_BRD_ST = 0x1000,
    eDEV_ST_REP_TYPE_ERR_CODE = 0x2000,
    eDEV_ST_REP_TYPE_ENV_PARA = 0x4000,
    eDEV_ST_REP_TYPE_CHARGE_STUB_ST = 0x8000,
    eDEV_ST_REP_TYPE_MICPHONE_ST = 0x10000,
    eDEV_ST_REP_TYPE_SHIELD_ST = 0x20000,
    eDEV_ST_REP_TYPE_ELE_CLOCK_ST = 0x40000,
    eDEV_ST_REP_TYPE_RECORD_ST = 0x80000,
    eDEV_ST_REP_TYPE_ALL = 0xFFFFFFFF,
} eDEV_ST_REP_TYPE;

// Publishes the whole device state. Not built yet: does nothing.
void PubDeviceAllStateToServer();

// Not built yet: each does nothing.
void PubDeviceStateUpdateToServer(uint32_t stMask);
void PubDeviceCfgToServer(int devConfigType);
void PubDeviceLogoPicSyncInfoToServer();
void PubDevQrcodeReqToServer();
void PubDeviceBaseInfoToServer();
void PubDeviceAuxDevsToServer();
void PubOpenApiAccountInfoToLocalServer();
void PubDevOnlineToLocalServer();
void PubDevStartTypeToLocalServer();
void PubDevNetCfgToLocalServer();
void PubRfCfgToServer();
void PubPowerInterfaceCfgToServer();
void PubPicUpgradeToLocalServer();
void PubEleClockCfgToServer();
void Pub5gMicEqCfgToServer();
void PubThirdAudCfgToServer();
void PubThirdRfDevCfgToServer();
void PubChannNameCfgToServer();
