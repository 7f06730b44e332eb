// Carrying out a parsed configuration message, bit by bit in a fixed order.
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/server/cfg_json_config.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_projector.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/rf_mode_name_file.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

// The manager takes these records at these sizes.
static_assert(sizeof(srv_vlan_config) == 18, "vlan record");
// post() sends sizeof the record as the message length, so a changed field must stop the build
// here instead of silently changing what the manager receives.
static_assert(sizeof(pclink_cfg) == 65, "pc link record");
static_assert(sizeof(cnt_rec_dev_cfg) == 1024, "recorder record");
static_assert(sizeof(cnt_smart_class_cfg) == 1024, "class mode record");
static_assert(sizeof(cnt_sys_adv_cfg) == 256, "advanced settings record");
static_assert(sizeof(cnt_rf_link_cfg) == 104, "RF link record");
static_assert(sizeof(tRfDevNameMap) == 896, "RF name map");
static_assert(sizeof(central_ctrl_cfg) == 480, "main settings record");
static_assert(sizeof(envpara_table_cfg_Typedef) == 34, "sensor table");
static_assert(sizeof(cnt_power_interface_cfg) == 3, "power interface record");
static_assert(sizeof(huaWeiScreenCfgInfo_t) == 84, "Huawei screen record");
static_assert(sizeof(tChannNameConfig) == 330, "channel names");
static_assert(sizeof(cnt_5g_mic_cfg) == 55, "microphone equaliser");
static_assert(sizeof(third_aud_dev_cfg) == 390, "external audio record");

namespace {

// For a mask of 0x12 this is true for bits 1 and 4 only.
bool has(const tMqttDevCfgCmd& c, int bitNo)
{
    return (c.cmdTypeMask & (1u << bitNo)) != 0;
}

// Sends the raw bytes of the record, with the length taken from its type. Pass the record itself:
// a pointer would compile too, but send the bytes of the pointer.
template <typename T>
void post(uint16_t type, const T& data)
{
    sendMsgToMgmt(type, &data, sizeof data);
}

void post_empty(uint16_t type)
{
    sendMsgToMgmt(type, nullptr, 0);
}

}  // namespace

// The order is that of the lines below, not of the bit numbers. The results of the sends and saves
// are not looked at, so 0 says only that the list was worked through. The command is taken by
// value and read through a const reference.
int procSrvToDevSpecialCfgCmd(tMqttDevCfgCmd devCfgCmd)
{
    const tMqttDevCfgCmd& c = devCfgCmd;
    if (has(c, eMQTT_CFG_BIT_VLAN)) post(eSVC_MSG_TYPE_SET_VLAN_CFG, c.devVlanCfg);
    if (has(c, eMQTT_CFG_BIT_PC_LINK)) post(eSVC_MSG_TYPE_LINK_PC_CFG, c.pcLinkCfg);
    if (has(c, eMQTT_CFG_BIT_RECORD)) {
        // One byte longer than the field and zeroed, so a URL that fills rtsp_url completely still
        // ends in a zero when saved as a text.
        char url[sizeof c.devRecCfg.rtsp_url + 1] = {};
        std::memcpy(url, c.devRecCfg.rtsp_url, sizeof c.devRecCfg.rtsp_url);
        save_sys_third_rec_rtsp_url(url);
        post(eSVC_MSG_TYPE_SET_THRD_REC_CFG, c.devRecCfg);
    }
    if (has(c, eMQTT_CFG_BIT_CLASS_MODE)) post(eSVC_MSG_TYPE_CLASS_TYPE_CFG, c.classModeCfg);
    if (has(c, eMQTT_CFG_BIT_SYS_ADV)) {
        // One bit stands for two records, because "sysAdvCfg" is parsed into both; they travel as
        // separate messages.
        post(eSVC_MSG_TYPE_SET_SYS_ADV_CFG, c.sysAdvCfg);
        post(eSVC_MSG_TYPE_SET_RF_LINK_CFG, c.rfLinkCfg);
    }
    if (has(c, eMQTT_CFG_BIT_AC_MODE)) procSrvRfModeCfg(c.rfDevCfg);
    // Only the name map is sent; the mode names in the same rfDevCfg belong to the AC mode bit
    // above.
    if (has(c, eMQTT_CFG_BIT_RF_TYPE)) post(eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD, c.rfDevCfg.RfDevNameMap);
    if (has(c, eMQTT_CFG_BIT_SYS)) post(eSVC_MSG_TYPE_SET_SYS_CFG, c.devSysCfg);
    if (has(c, eMQTT_CFG_BIT_SENSORS)) post(eSVC_MSG_TYPE_SET_ENV_PARA_CFG, c.envParaSensorsCfg);
    if (has(c, eMQTT_CFG_BIT_POWER_INTERFACE)) post(eSVC_MSG_TYPE_POWER_INTERFACE_CFG, c.powerInterfaceCfg);
    // The clock settings travel in the full advanced-settings record; the message type tells them
    // apart from the "sysAdvCfg" case.
    if (has(c, eMQTT_CFG_BIT_ELE_CLOCK)) post(eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG, c.sysAdvCfg);
    // The two projector records and the extended I/O record go to the store functions directly;
    // this function posts no message for them.
    if (has(c, eMQTT_CFG_BIT_FIRST_PRJ)) save_first_prj_cfg(&c.prj1Cfg);
    if (has(c, eMQTT_CFG_BIT_SEC_PRJ)) save_hdbt_prj_cfg(&c.prj2Cfg);
    if (has(c, eMQTT_CFG_BIT_EXT_IO)) save_ext_io_cfg(&c.extIo);
    // This message and the next two carry no data, only the news that such a configuration
    // arrived.
    if (has(c, eMQTT_CFG_BIT_IOT)) post_empty(eSVC_MSG_TYPE_SRV_GET_IOT_CFG);
    if (has(c, eMQTT_CFG_BIT_IC_DATA)) post_empty(eSVC_MSG_TYPE_SRV_IC_DATA_CFG);
    if (has(c, eMQTT_CFG_BIT_OPEN_API_ACCOUNT)) post_empty(eSVC_MSG_TYPE_SRV_OPEN_API_ACCOUNT_CFG);
    if (has(c, eMQTT_CFG_BIT_HUAWEI_SCREEN)) {
        printf("enter procSrvHuaWeiScreenCfg\n");
        post(eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG, c.huaWeiScrCfg);
    }
    if (has(c, eMQTT_CFG_BIT_CHANN_NAME)) {
        printf("enter procSrvChannNameCfg\n");
        post(eSVC_MSG_TYPE_SET_CHANN_NAME_CFG, c.channNameCfg);
    }
    if (has(c, eMQTT_CFG_BIT_GET_CHANN_NAME)) {
        printf("enter get chann name Cfg\n");
        post_empty(eSVC_MSG_TYPE_GET_CHANN_NAME_CFG);
    }
    if (has(c, eMQTT_CFG_BIT_5G_MIC_EQ)) post(eSVC_MSG_TYPE_SET_5G_MIC_CFG, c.micEqCfg);
    if (has(c, eMQTT_CFG_BIT_THIRD_AUD)) {
        printf("enter get third audio dev Cfg\n");
        post(eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG, c.thirdAudCfg);
    }
    return 0;
}

// Used for "ACModeConfig" and also by procSrvToDevCommCfgCmd for "RfConfig". It works on its own
// copy, so nothing done to it reaches the caller.
int procSrvRfModeCfg(tRfDevCfg rfDevCfg)
{
    save_rf_air_model_name_cfg(&rfDevCfg.modeCfg);
    // Without the recvFlag tests, a message lacking brightness or channel names would replace the
    // stored ones with empty fields. "RfConfig" leaves both flags at 0.
    if (rfDevCfg.brightnessCfg.recvFlag != 0) SetRfCfgBrightnessName(&rfDevCfg.brightnessCfg);
    if (rfDevCfg.channelCfg.recvFlag != 0) SetRfCfgChannelName(&rfDevCfg.channelCfg);
    ParseSrvRfModeNameCfgToJson(&rfDevCfg);
    // The message holds no names, so it is sent last, once the stored names and the side file have
    // been updated.
    post_empty(eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG);
    return 0;
}
