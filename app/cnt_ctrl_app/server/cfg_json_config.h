// The server's configuration message: the "Config" envelope both ways, the
// table of configuration kinds, the command record and its dispatch.
#pragma once

#include <json-c/json.h>

#include <cstdint>

#include "app/cnt_ctrl_app/store/srv_port_cfg_json.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"

// Parts of the device configuration a report or a request names.
typedef enum {
    eMQTT_GET_DEV_CONFIG_TYPE_ALL = -1,
    eMQTT_GET_DEV_CONFIG_TYPE_ORIGINAL = 0,
    eMQTT_GET_DEV_CONFIG_TYPE_BASE_INFO = 1,
    eMQTT_GET_DEV_CONFIG_TYPE_AUDIO = 2,
    eMQTT_GET_DEV_CONFIG_TYPE_FIRST_PRJ = 3,
    eMQTT_GET_DEV_CONFIG_TYPE_SECOND_PRJ = 4,
    eMQTT_GET_DEV_CONFIG_TYPE_SERIAL_COM = 5,
    eMQTT_GET_DEV_CONFIG_TYPE_EXT_IO = 6,
    eMQTT_GET_DEV_CONFIG_TYPE_VLAN = 7,
    eMQTT_GET_DEV_CONFIG_TYPE_RECORD = 8,
    eMQTT_GET_DEV_CONFIG_TYPE_PCLINK = 9,
    eMQTT_GET_DEV_CONFIG_TYPE_ADVANCED = 10,
    eMQTT_GET_DEV_CONFIG_TYPE_CLASS_MODE = 11,
    eMQTT_GET_DEV_CONFIG_TYPE_IOT = 12,
    eMQTT_GET_DEV_CONFIG_TYPE_SENSORS = 15,
    eMQTT_GET_DEV_CONFIG_TYPE_AIR_MODE = 17,
    eMQTT_GET_DEV_CONFIG_TYPE_POWER_INTERFACE = 18,
    eMQTT_GET_DEV_CONFIG_TYPE_ELE_CLOCK = 22,
    eMQTT_GET_DEV_CONFIG_TYPE_5G_MIC_EQ = 26,
    eMQTT_GET_DEV_CONFIG_TYPE_THIRD_AUD_DEV = 27,
} eMQTT_GET_DEV_CONFIG_TYPE;

// Bits of cmdTypeMask: which parts of the record a message filled.
enum {
    eMQTT_CFG_BIT_SYS = 0,
    eMQTT_CFG_BIT_SEC_PRJ = 1,
    eMQTT_CFG_BIT_VLAN = 2,
    eMQTT_CFG_BIT_PC_LINK = 3,
    eMQTT_CFG_BIT_RECORD = 4,
    eMQTT_CFG_BIT_SYS_ADV = 5,
    eMQTT_CFG_BIT_AC_MODE = 6,
    eMQTT_CFG_BIT_RF_TYPE = 7,
    eMQTT_CFG_BIT_CLASS_MODE = 8,
    eMQTT_CFG_BIT_SENSORS = 9,
    eMQTT_CFG_BIT_POWER_INTERFACE = 10,
    eMQTT_CFG_BIT_ELE_CLOCK = 11,
    eMQTT_CFG_BIT_FIRST_PRJ = 12,
    eMQTT_CFG_BIT_IOT = 13,
    eMQTT_CFG_BIT_IC_DATA = 14,
    eMQTT_CFG_BIT_OPEN_API_ACCOUNT = 15,
    eMQTT_CFG_BIT_HUAWEI_SCREEN = 16,
    eMQTT_CFG_BIT_EXT_IO = 17,
    eMQTT_CFG_BIT_CHANN_NAME = 18,
    eMQTT_CFG_BIT_GET_CHANN_NAME = 19,
    eMQTT_CFG_BIT_5G_MIC_EQ = 20,
    eMQTT_CFG_BIT_THIRD_AUD = 21,
};

// One received configuration message: cleared, filled by the parser, carried
// out by the dispatcher.
struct tMqttDevCfgCmd {
    uint32_t cmdTypeMask;
    central_ctrl_cfg devSysCfg;
    cnt_projector_cfg prj1Cfg;
    cnt_projector_cfg prj2Cfg;
    srv_vlan_config devVlanCfg;
    pclink_cfg pcLinkCfg;
    cnt_rec_dev_cfg devRecCfg;
    cnt_sys_adv_cfg sysAdvCfg;
    tRfDevCfg rfDevCfg;
    cnt_smart_class_cfg classModeCfg;
    envpara_table_cfg_Typedef envParaSensorsCfg;
    cnt_power_interface_cfg powerInterfaceCfg;
    cnt_rf_link_cfg rfLinkCfg;
    SerialPortCfgInfo rs485SerialPortCfg;
    huaWeiScreenCfgInfo_t huaWeiScrCfg;
    central_ext_io_cfg extIo;
    tChannNameConfig channNameCfg;
    cnt_5g_mic_cfg micEqCfg;
    third_aud_dev_cfg thirdAudCfg;
};

// The "Config" report with the parts cfgType selects; the caller releases it.
// Null only when the root or "config" object cannot be made.
json_object* GenDevCfgJson(int cfgType);
// Parses one configuration message (NUL-terminated JSON text) into the record.
// 0 when accepted (then call procSrvToDevSpecialCfgCmd), -1 when rejected.
int ParseSrvDevCfgJson(const char* dataP, tMqttDevCfgCmd* devCfgCmdP);
// The same for a message already parsed (null: -1).
int ParseSrvDevCfgObj(json_object* root, tMqttDevCfgCmd* devCfgCmdP);
// Carries out every set bit of the record in a fixed order. Returns 0.
int procSrvToDevSpecialCfgCmd(tMqttDevCfgCmd devCfgCmd);
// Stores the air-conditioner mode names (and the brightness and channel names
// when received), rewrites their side file and tells the manager. Returns 0.
int procSrvRfModeCfg(tRfDevCfg rfDevCfg);

// "system" and "audio" of "Config". Builders return null when an object cannot
// be made. Readers overlay the keys on cfgP (a copy of the stored record):
// 0, or -1 at the first missing required key (values read so far stay).
json_object* GenDevSubSysCfgJson(const central_ctrl_cfg* cfgP);
json_object* GenDevAudoCfgJson(const central_ctrl_cfg* cfgP);
int ParseDevSubSysCfg(json_object* sysObj, central_ctrl_cfg* cfgP);
int ParseDevSubAudCfg(json_object* audObj, central_ctrl_cfg* cfgP);
