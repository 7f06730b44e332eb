// Binary settings records: packed little-endian layouts shared by the main
// program and the CGI programs, exactly as they are stored in their files and
// carried in the settings datagrams.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are stored in little-endian byte order");

#define REC_PACKED __attribute__((packed))

// Most UTF-8 bytes that n bytes of a GB2312 text field become (a two-byte
// character takes three): the room for the whole field converted.
constexpr size_t rec_gb_utf_max(size_t n)
{
    return n / 2 * 3 + n % 2;
}

// ---- File paths (board paths; the root prefix is applied by the I/O layer) ----
#define REC_PATH_DEVCFG "/opt/smp86xx/devcfg"
#define REC_PATH_DEVCFG_FALLBACK "/home/devcfg"
#define REC_PATH_VAR_CONFIG "/var/config"
#define REC_PATH_FIRST_PRJ "/opt/smp86xx/config/firstProjectorCfg"
#define REC_PATH_HDBT_PRJ "/opt/smp86xx/hdbtPrjCfg"
#define REC_PATH_SYS_ADV "/opt/smp86xx/sysAdvCfg"
#define REC_PATH_RF_LINK "/opt/smp86xx/config/rfLinkBinCfg"
#define REC_PATH_THIRD_REC "/opt/smp86xx/thirdReccfg"
#define REC_PATH_RTSP_URL "/opt/smp86xx/rtspUrl"
#define REC_PATH_REC_CFG "/opt/smp86xx/reccfg"
#define REC_PATH_THIRD_AUD "/opt/smp86xx/config/thirdAudCfg"
#define REC_PATH_5G_MIC "/opt/smp86xx/config/micParaBinCfg"
#define REC_PATH_NET "/opt/smp86xx/netcfg"
#define REC_PATH_VLAN "/opt/smp86xx/vlanBinCfg"
#define REC_PATH_PCLINK "/opt/smp86xx/pclinkcfg"
#define REC_PATH_POWER_INTF "/opt/smp86xx/config/powerInterfaceBinCfg"
#define REC_PATH_SHIELD_STATE "/opt/smp86xx/config/shieldDeviceBinState"
#define REC_PATH_EXT_IO "/opt/smp86xx/extIoCfg"
#define REC_PATH_SMART_CLASS "/opt/smp86xx/config/smartClassCfg"
#define REC_PATH_STATE "/opt/smp86xx/state"
#define REC_PATH_OFFLINE_TABLE "/opt/smp86xx/offlinetable"
#define REC_PATH_TROUBLE_ST "/opt/smp86xx/config/cntTroubleSt"
#define REC_PATH_ENV_PARA "/opt/smp86xx/config/envParaBinCfg"
#define REC_PATH_CHANN_NAME "/opt/smp86xx/config/channNameBinCfg"
#define REC_PATH_PIC_UPGRADE "/opt/smp86xx/config/picUpgrade"
#define REC_PATH_IC_DATA "/opt/smp86xx/config/icdata"
// A LAN server's card list, apart from the offline list above.
#define REC_PATH_LAN_IC_DATA "/opt/smp86xx/icdata"
#define REC_PATH_OPEN_API_ACCOUNT "/opt/smp86xx/config/openApiAccountBinCfg"
#define REC_PATH_HUAWEI_SCREEN "/opt/smp86xx/config/huaWeiScrBinCfg"
// JSON side files the main program writes and the CGI readers print as they are.
#define REC_PATH_RF32_LINK_JSON "/opt/smp86xx/config/rf32ChannelLinkJson"
#define REC_PATH_RF_LINK_JSON "/opt/smp86xx/rfLinkJson"
#define REC_PATH_MIC_PARA_JSON "/opt/smp86xx/config/micParaJsonCfg"
#define REC_PATH_ENV_PARA_JSON "/opt/smp86xx/config/envParaCfg"
#define REC_PATH_VLAN_JSON "/opt/smp86xx/vlancfg"
// The time server's address, {"timeServerAddr":"<address>",} (the network page).
#define REC_PATH_NET_ADV_JSON "/opt/smp86xx/config/netAdvJsoncfg"

// ---- Main settings record ------------------------------------------------------

// Power-on options (bits 4-7 of system_cfg).
enum {
    CNT_SYS_PWR_OPT_TYPE_PANEL = 0,
    CNT_SYS_PWR_OPT_TYPE_FLASH_IC = 1,
    CNT_SYS_PWR_OPT_TYPE_INSERT_IC = 2,
    CNT_SYS_PWR_OPT_TYPE_INT_CONN_IC = 3,
};

#define REC_CMD_SLOT_64 64
#define REC_CMD_SLOT_32 32

// First projector's serial parameters and commands (older copy).
struct REC_PACKED proj_cmd {
    uint8_t check_bit;
    uint8_t stop_bit;
    uint8_t data_bit;
    uint8_t baund_rate;
    uint8_t cmd_open[REC_CMD_SLOT_64];
    uint8_t cmd_close[REC_CMD_SLOT_64];
    uint8_t cmd_video[REC_CMD_SLOT_64];
    uint8_t cmd_vga[REC_CMD_SLOT_64];
};
static_assert(sizeof(proj_cmd) == 260, "proj_cmd");

struct REC_PACKED central_ctrl_cfg {
    char name[32];
    char desc[96];
    uint8_t system_cfg;
    uint8_t auto_brdcast_cfg;
    uint8_t external_amp_cfg;
    uint8_t vga_resolution;
    uint32_t brdcast_turnoff_delay;
    uint32_t screen_scroll_time;
    uint32_t power_off_delay;
    char proj_type[64];
    proj_cmd project_cmd;
    uint8_t default_audio_vol;
    uint8_t default_mic_vol;
    uint8_t default_av_src;
    uint8_t reserved;
    uint8_t audio_amp;
    uint8_t audio_bass;
    uint8_t audio_treble;
    uint8_t mic_amp;
    uint8_t mic_bass;
    uint8_t mic_treble;
    uint8_t brd_vol;
    uint8_t reserved2;
};
typedef central_ctrl_cfg central_ctrl_cfg_t;
static_assert(sizeof(central_ctrl_cfg) == 480, "central_ctrl_cfg");
static_assert(offsetof(central_ctrl_cfg, desc) == 32, "desc");
static_assert(offsetof(central_ctrl_cfg, system_cfg) == 128, "system_cfg");
static_assert(offsetof(central_ctrl_cfg, vga_resolution) == 131, "vga_resolution");
static_assert(offsetof(central_ctrl_cfg, brdcast_turnoff_delay) == 132, "brdcast_turnoff_delay");
static_assert(offsetof(central_ctrl_cfg, screen_scroll_time) == 136, "screen_scroll_time");
static_assert(offsetof(central_ctrl_cfg, power_off_delay) == 140, "power_off_delay");
static_assert(offsetof(central_ctrl_cfg, proj_type) == 144, "proj_type");
static_assert(offsetof(central_ctrl_cfg, project_cmd) == 208, "project_cmd");
static_assert(offsetof(central_ctrl_cfg, project_cmd) + offsetof(proj_cmd, cmd_open) == 212, "cmd_open");
static_assert(offsetof(central_ctrl_cfg, project_cmd) + offsetof(proj_cmd, cmd_close) == 276, "cmd_close");
static_assert(offsetof(central_ctrl_cfg, project_cmd) + offsetof(proj_cmd, cmd_video) == 340, "cmd_video");
static_assert(offsetof(central_ctrl_cfg, project_cmd) + offsetof(proj_cmd, cmd_vga) == 404, "cmd_vga");
static_assert(offsetof(central_ctrl_cfg, default_audio_vol) == 468, "default_audio_vol");
static_assert(offsetof(central_ctrl_cfg, reserved) == 471, "reserved");
static_assert(offsetof(central_ctrl_cfg, brd_vol) == 478, "brd_vol");
static_assert(offsetof(central_ctrl_cfg, reserved2) == 479, "reserved2");

// devcfg and /var/config: the record and its byte sum.
struct REC_PACKED dev_cfg {
    central_ctrl_cfg sysCfg;
    int32_t sysCfgCrc;
};
static_assert(sizeof(dev_cfg) == 484, "dev_cfg");
static_assert(offsetof(dev_cfg, sysCfgCrc) == 480, "sysCfgCrc");

// Microphone DSP settings derived from the main record (no file).
struct REC_PACKED dsp_aud_cfg {
    uint8_t dspEn;
    uint8_t afcBypass;
    uint8_t afcAnsBypass;
    uint8_t afcAnsLevel;
    uint8_t ancAnsBypass;
    uint8_t ancAnsLevel;
    uint8_t ancAnsDynamic;
    uint8_t rsv;
};
static_assert(sizeof(dsp_aud_cfg) == 8, "dsp_aud_cfg");

// ---- Projector records -----------------------------------------------------------
struct REC_PACKED projector_cmd {
    uint8_t check_bit;
    uint8_t stop_bit;
    uint8_t data_bit;
    uint8_t baund_rate;
    uint8_t cmd_open[REC_CMD_SLOT_64];
    uint8_t cmd_close[REC_CMD_SLOT_64];
    uint8_t cmd_chnn1[REC_CMD_SLOT_64];
    uint8_t cmd_chnn2[REC_CMD_SLOT_64];
    uint8_t cmd_chnn3[REC_CMD_SLOT_64];
    uint8_t cmd_chnn4[REC_CMD_SLOT_64];
};
static_assert(sizeof(projector_cmd) == 388, "projector_cmd");

struct REC_PACKED projector_serial_chnn {
    uint8_t pc;
    uint8_t ext1;
    uint8_t ext2;
    uint8_t brdVideo;
};
static_assert(sizeof(projector_serial_chnn) == 4, "projector_serial_chnn");

struct REC_PACKED cnt_projector_cfg {
    uint32_t screen_scroll_time;
    uint32_t power_off_delay;
    char projector_type[64];
    projector_cmd project_cmd;
    projector_serial_chnn serial_chnn;
};
typedef cnt_projector_cfg central_projector_cfg_t;
static_assert(sizeof(cnt_projector_cfg) == 464, "cnt_projector_cfg");
static_assert(offsetof(cnt_projector_cfg, projector_type) == 8, "projector_type");
static_assert(offsetof(cnt_projector_cfg, project_cmd) == 72, "project_cmd");
static_assert(offsetof(cnt_projector_cfg, project_cmd) + offsetof(projector_cmd, cmd_open) == 76, "cmd_open");
static_assert(offsetof(cnt_projector_cfg, project_cmd) + offsetof(projector_cmd, cmd_chnn4) == 396, "cmd_chnn4");
static_assert(offsetof(cnt_projector_cfg, serial_chnn) == 460, "serial_chnn");

// ---- Advanced settings -------------------------------------------------------------
enum {
    eUSB_SERIAL_CTRL_TYPE_IDLE = 0,
    eUSB_SERIAL_CTRL_TYPE_SEC_PRJ_TYPE = 1,
    eUSB_SERIAL_CTRL_TYPE_THIRD_REC = 2,
    eUSB_SERIAL_CTRL_TYPE_CABLE_ELE_CLOCK = 3,
    eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA = 4,
    eUSB_SERIAL_CTRL_TYPE_THIRD_AUD = 5,
};

struct REC_PACKED cnt_sys_adv_cfg {
    uint16_t extPwrDelay;
    uint16_t eleLockDelay;
    uint16_t vx62lcdDelay;
    uint8_t clockLinkSys;
    uint8_t expPwrLinkBrd;
    uint16_t rfDevOpenLink;
    uint16_t rfDevCloseLink;
    uint8_t rfOpenLinkDelay[16];
    uint8_t rfCloseLinkDelay[16];
    uint8_t lcdSrc;
    uint8_t vx62PrjCtrl;
    uint16_t icPowerOffDelay;
    uint8_t recSupport;
    uint8_t dftPgmChn;
    uint8_t audSwitchEnFlag;
    uint8_t linkPwrType;
    uint8_t elelockLevel;
    uint8_t igmpVer;
    uint8_t ampType;
    uint8_t input1Type;
    uint8_t input2Type;
    uint8_t input3Type;
    uint8_t output1Type;
    uint8_t output2Type;
    uint8_t prjDispType;
    uint8_t lcdDispType;
    uint8_t vx61RfCtrl;
    uint8_t prjAlarmDis;
    uint8_t prj2CtrlIntfType;
    uint8_t extComCtrlType;
    uint8_t usb2SerialCtrlType;
    uint8_t langDis;
    uint8_t pwrOffLockTime;
    char phone[16];
    uint16_t vx62RfDisF;
    uint8_t chargeStubFlag;
    uint8_t micNum;
    uint8_t micAlarmDisFlag;
    uint16_t rfLcdCtrl;
    uint8_t micDisDspF;
    uint8_t autoChnSwitchF;
    uint8_t rfDisAfterPwrOffF;
    uint8_t ioHighEventEnFlag;
    uint8_t ioHighLinkCntAct;
    uint16_t ioHighDetectTime;
    uint8_t ioLowEventEnFlag;
    uint8_t ioLowLinkCntAct;
    uint16_t ioLowDetectTime;
    uint16_t rfDevOpenAct;
    uint16_t rfDevCloseAct;
    uint16_t rfDevPrjLink;
    uint16_t rfDevIoHighLink;
    uint16_t rfDevIoHighAct;
    uint16_t rfDevIoLowLink;
    uint16_t rfDevIoLowAct;
    uint8_t faceAiEnFlag;
    uint8_t faceAiType;
    uint16_t faceAiTimeoutVal;
    uint8_t panelBeepEnFlag;
    uint8_t userFeedbackEnFlag;
    uint8_t brdForcePrjOnEnFlag;
    uint8_t offlinePanelPowerOnDis;
    uint8_t elecClockDisFlag;
    uint8_t wirelessMicDisWiredMicF;
    uint8_t wireless5gMicEnFlag;
    uint8_t classOverDelay;
    uint8_t micLimitVal;
    uint8_t extendClassOverDelay;
    uint8_t delayedVoiceReminderDis;
    uint8_t forceBrdVolAdj;
    uint8_t sameDispSwitchF;
    uint8_t autoChnSwitchDelay;
    uint8_t chnlAsyncSwitchSendF;
    uint8_t scrnLinkPrjDis;
    uint8_t pwrOnLockTime;
    uint8_t micLockDelay;
    uint8_t sysLogEnable;
    uint8_t qm74PwrOffMicDis;
    uint8_t telnetDisable;
    uint8_t resv[114];
};
typedef cnt_sys_adv_cfg central_sys_adv_cfg_t;
static_assert(sizeof(cnt_sys_adv_cfg) == 256, "cnt_sys_adv_cfg");
static_assert(offsetof(cnt_sys_adv_cfg, rfOpenLinkDelay) == 12, "rfOpenLinkDelay");
static_assert(offsetof(cnt_sys_adv_cfg, rfCloseLinkDelay) == 28, "rfCloseLinkDelay");
static_assert(offsetof(cnt_sys_adv_cfg, lcdSrc) == 44, "lcdSrc");
static_assert(offsetof(cnt_sys_adv_cfg, icPowerOffDelay) == 46, "icPowerOffDelay");
static_assert(offsetof(cnt_sys_adv_cfg, igmpVer) == 53, "igmpVer");
static_assert(offsetof(cnt_sys_adv_cfg, input1Type) == 55, "input1Type");
static_assert(offsetof(cnt_sys_adv_cfg, lcdDispType) == 61, "lcdDispType");
static_assert(offsetof(cnt_sys_adv_cfg, usb2SerialCtrlType) == 66, "usb2SerialCtrlType");
static_assert(offsetof(cnt_sys_adv_cfg, phone) == 69, "phone");
static_assert(offsetof(cnt_sys_adv_cfg, vx62RfDisF) == 85, "vx62RfDisF");
static_assert(offsetof(cnt_sys_adv_cfg, micNum) == 88, "micNum");
static_assert(offsetof(cnt_sys_adv_cfg, rfLcdCtrl) == 90, "rfLcdCtrl");
static_assert(offsetof(cnt_sys_adv_cfg, micDisDspF) == 92, "micDisDspF");
static_assert(offsetof(cnt_sys_adv_cfg, ioHighDetectTime) == 97, "ioHighDetectTime");
static_assert(offsetof(cnt_sys_adv_cfg, ioLowDetectTime) == 101, "ioLowDetectTime");
static_assert(offsetof(cnt_sys_adv_cfg, rfDevOpenAct) == 103, "rfDevOpenAct");
static_assert(offsetof(cnt_sys_adv_cfg, rfDevIoLowAct) == 115, "rfDevIoLowAct");
static_assert(offsetof(cnt_sys_adv_cfg, faceAiEnFlag) == 117, "faceAiEnFlag");
static_assert(offsetof(cnt_sys_adv_cfg, faceAiTimeoutVal) == 119, "faceAiTimeoutVal");
static_assert(offsetof(cnt_sys_adv_cfg, offlinePanelPowerOnDis) == 124, "offlinePanelPowerOnDis");
static_assert(offsetof(cnt_sys_adv_cfg, classOverDelay) == 128, "classOverDelay");
static_assert(offsetof(cnt_sys_adv_cfg, autoChnSwitchDelay) == 134, "autoChnSwitchDelay");
static_assert(offsetof(cnt_sys_adv_cfg, sysLogEnable) == 139, "sysLogEnable");
static_assert(offsetof(cnt_sys_adv_cfg, telnetDisable) == 141, "telnetDisable");
static_assert(offsetof(cnt_sys_adv_cfg, resv) == 142, "resv");

// ---- RF linkage (32 devices) ---------------------------------------------------------
struct REC_PACKED cnt_rf_link_cfg {
    uint32_t rf32ChannelDevOpenLink;
    uint32_t rf32ChannelDevOpenAct;
    uint8_t rf32ChannelOpenLinkDelay[32];
    uint32_t rf32ChannelDevCloseLink;
    uint32_t rf32ChannelDevCloseAct;
    uint8_t rf32ChannelCloseLinkDelay[32];
    uint32_t vx62Rf32ChannelDisF;
    uint32_t rf32ChannelDevPrjLink;
    uint32_t rf32ChannelDevIoHighLink;
    uint32_t rf32ChannelDevIoHighAct;
    uint32_t rf32ChannelDevIoLowLink;
    uint32_t rf32ChannelDevIoLowAct;
};
typedef cnt_rf_link_cfg central_rf_link_cfg_t;
static_assert(sizeof(cnt_rf_link_cfg) == 104, "cnt_rf_link_cfg");
static_assert(offsetof(cnt_rf_link_cfg, rf32ChannelDevCloseLink) == 40, "rf32ChannelDevCloseLink");
static_assert(offsetof(cnt_rf_link_cfg, rf32ChannelCloseLinkDelay) == 48, "rf32ChannelCloseLinkDelay");
static_assert(offsetof(cnt_rf_link_cfg, vx62Rf32ChannelDisF) == 80, "vx62Rf32ChannelDisF");
static_assert(offsetof(cnt_rf_link_cfg, rf32ChannelDevIoLowAct) == 100, "rf32ChannelDevIoLowAct");

// ---- External recorder, external audio, microphone equaliser ---------------------------
struct REC_PACKED cnt_rec_dev_cfg {
    char rec_type[32];
    uint8_t cmd_open[REC_CMD_SLOT_32];
    uint8_t cmd_close[REC_CMD_SLOT_32];
    uint8_t cmd_start[REC_CMD_SLOT_32];
    uint8_t cmd_stop[REC_CMD_SLOT_32];
    uint8_t cmd_pause[REC_CMD_SLOT_32];
    uint8_t cmd_resume[REC_CMD_SLOT_32];
    uint8_t recEnFlag;
    uint8_t check_bit;
    uint8_t stop_bit;
    uint8_t data_bit;
    uint8_t baud_rate;
    uint8_t pwrLinkage;
    char rtsp_url[128];
    uint8_t resv2[662];
    uint32_t syncVal;
};
typedef cnt_rec_dev_cfg cnt_rec_dev_cfg_t;
static_assert(sizeof(cnt_rec_dev_cfg) == 1024, "cnt_rec_dev_cfg");
static_assert(offsetof(cnt_rec_dev_cfg, recEnFlag) == 224, "recEnFlag");
static_assert(offsetof(cnt_rec_dev_cfg, baud_rate) == 228, "baud_rate");
static_assert(offsetof(cnt_rec_dev_cfg, rtsp_url) == 230, "rtsp_url");
static_assert(offsetof(cnt_rec_dev_cfg, resv2) == 358, "resv2");
static_assert(offsetof(cnt_rec_dev_cfg, syncVal) == 1020, "syncVal");

// Recorder telnet link (reccfg).
struct REC_PACKED record_cfg {
    uint32_t server;
    uint8_t dev_id;
    uint8_t sort_enable;
    char name[32];
    uint8_t mask;
};
static_assert(sizeof(record_cfg) == 39, "record_cfg");
static_assert(offsetof(record_cfg, mask) == 38, "mask");

struct REC_PACKED third_aud_cmd {
    uint8_t enable;
    uint8_t cmd_pwron[REC_CMD_SLOT_32];
    uint8_t cmd_mute[REC_CMD_SLOT_32];
    uint8_t cmd_unmute[REC_CMD_SLOT_32];
    uint8_t cmd_vol_up[REC_CMD_SLOT_32];
    uint8_t cmd_vol_down[REC_CMD_SLOT_32];
};
typedef third_aud_cmd third_aud_cmd_t;
static_assert(sizeof(third_aud_cmd) == 161, "third_aud_cmd");

struct REC_PACKED third_aud_dev_cfg {
    uint8_t check_bit;
    uint8_t stop_bit;
    uint8_t data_bit;
    uint8_t baud_rate;
    third_aud_cmd main;
    third_aud_cmd mic;
    uint8_t system_cmd_pwron[REC_CMD_SLOT_32];
    uint8_t system_cmd_pwroff[REC_CMD_SLOT_32];
};
typedef third_aud_dev_cfg third_aud_dev_cfg_t;
static_assert(sizeof(third_aud_dev_cfg) == 390, "third_aud_dev_cfg");
static_assert(offsetof(third_aud_dev_cfg, mic) == 165, "mic");
static_assert(offsetof(third_aud_dev_cfg, system_cmd_pwron) == 326, "system_cmd_pwron");
static_assert(offsetof(third_aud_dev_cfg, system_cmd_pwroff) == 358, "system_cmd_pwroff");

enum {
    eTHIRD_AUD_DEV_MAIN = 0,
    eTHIRD_AUD_DEV_MIC = 1,
    eTHIRD_AUD_DEV_ALL = 2,
};

struct REC_PACKED dspeq_band_cfg {
    uint8_t enable;
    uint8_t type;
    uint16_t frequency;
    int32_t gain;
    uint8_t q;
};
typedef dspeq_band_cfg dspeq_band_cfg_t;
static_assert(sizeof(dspeq_band_cfg) == 9, "dspeq_band_cfg");

struct REC_PACKED cnt_5g_mic_cfg {
    uint8_t ffpEnable;
    dspeq_band_cfg bandCfg[6];
};
typedef cnt_5g_mic_cfg cnt_5g_mic_cfg_t;
static_assert(sizeof(cnt_5g_mic_cfg) == 55, "cnt_5g_mic_cfg");
static_assert(offsetof(cnt_5g_mic_cfg, bandCfg) + 5 * sizeof(dspeq_band_cfg) == 46, "band 5");

// ---- Network, PC link, power interfaces, room layout -------------------------------------
struct REC_PACKED net_param {
    uint32_t ip_addr;
    uint32_t netmask;
    uint32_t gateway;
    uint32_t server;
};
typedef net_param net_param_t;
static_assert(sizeof(net_param) == 16, "net_param");

struct REC_PACKED vlan_bin_cfg {
    uint16_t vlan_id;
    uint16_t member;
};
struct REC_PACKED srv_vlan_config {
    uint8_t vlanNum;
    uint8_t trunkPort;
    vlan_bin_cfg vlan[4];
};
static_assert(sizeof(srv_vlan_config) == 18, "srv_vlan_config");

struct REC_PACKED pclink_cfg {
    char ip[32];
    char mac[32];
    uint8_t linkage;
};
static_assert(sizeof(pclink_cfg) == 65, "pclink_cfg");

enum {
    ePOWER_INTERFACE_EXTEND_POWER = 1,
    ePOWER_INTERFACE_SCREEN = 2,
    ePOWER_INTERFACE_SHIELD_DEVICE = 3,
    ePOWER_INTERFACE_MAIN_PROJ_POWER = 4,
};
struct REC_PACKED cnt_power_interface_cfg {
    uint8_t extendPowerInterface;
    uint8_t screenPowerInterface;
    uint8_t mainPowerInterface;
};
typedef cnt_power_interface_cfg cnt_power_interface_cfg_t;
static_assert(sizeof(cnt_power_interface_cfg) == 3, "cnt_power_interface_cfg");

struct REC_PACKED central_ext_io_cfg {
    uint8_t id;
    uint8_t direction;
    uint8_t initState;
    char name[33];
    uint8_t res[29];
};
static_assert(sizeof(central_ext_io_cfg) == 65, "central_ext_io_cfg");
static_assert(offsetof(central_ext_io_cfg, res) == 36, "res");

enum {
    eCLASS_TYPE_COMMON_CLASS = 0,
    eCLASS_TYPE_MULTI_SCREENS_CLASS = 1,
    eCLASS_TYPE_SMART_CLASS = 2,
    eCLASS_TYPE_SPEAK_CLASS = 3,
};
struct REC_PACKED cnt_smart_class_cfg {
    uint8_t clasType;
    uint8_t priScnNum;
    uint8_t secScnNum;
    uint16_t smtFirst16ChannelRfDevMap;
    uint8_t dftChnnl;
    uint16_t smtSecond16ChannelRfDevMap;
    uint8_t resv[1016];
};
static_assert(sizeof(cnt_smart_class_cfg) == 1024, "cnt_smart_class_cfg");
static_assert(offsetof(cnt_smart_class_cfg, dftChnnl) == 5, "dftChnnl");
static_assert(offsetof(cnt_smart_class_cfg, smtSecond16ChannelRfDevMap) == 6, "smtSecond16ChannelRfDevMap");

// ---- State file, schedule and server-fed records --------------------------------------------
#define REC_STATE_FILE_SIZE 71
#define REC_STATE_OFF_RF_CTRL 7
#define REC_STATE_OFF_LAST_RF 39

struct REC_PACKED tOfflineEnableTable {
    int32_t task_time;
    uint8_t dev_ctrl;
    uint8_t pad[3];
};
static_assert(sizeof(tOfflineEnableTable) == 8, "tOfflineEnableTable");
#define OFFLINE_TABLE_NUM 10

struct REC_PACKED envpara_cfg_Typedef {
    uint8_t manufacturer;
    uint8_t sensorType;
    uint8_t addrCode;
    uint8_t baudRate;
};
struct REC_PACKED envpara_table_cfg_Typedef {
    uint8_t enableEnvpara;
    uint8_t envparaSensorNum;
    envpara_cfg_Typedef envparaCfg[8];
};
typedef envpara_table_cfg_Typedef envpara_table_cfg_type;
static_assert(sizeof(envpara_table_cfg_Typedef) == 34, "envpara_table_cfg_Typedef");

struct REC_PACKED tDevNameConfig {
    uint8_t id;
    char name[32];
};
struct REC_PACKED tChannNameConfig {
    tDevNameConfig projector[5];
    tDevNameConfig preview[5];
};
static_assert(sizeof(tDevNameConfig) == 33, "tDevNameConfig");
static_assert(sizeof(tChannNameConfig) == 330, "tChannNameConfig");
static_assert(offsetof(tChannNameConfig, preview) == 165, "preview");

struct REC_PACKED tMqttLogoPicUpgrade {
    char logoUpgradeInfo[256];
    uint32_t syncVal;
    uint32_t type;
};
static_assert(sizeof(tMqttLogoPicUpgrade) == 264, "tMqttLogoPicUpgrade");

struct REC_PACKED tOpenApiAccountInfo {
    char account[32];
    char signPass[32];
    uint32_t signType;
    uint32_t syncValue;
};
static_assert(sizeof(tOpenApiAccountInfo) == 72, "tOpenApiAccountInfo");

// ---- Huawei-screen settings (loaded by its own module) -----------------------------------------
struct REC_PACKED huaWeiScreenOtherCfgInfo_t {
    uint8_t scrId;
    uint8_t isCtrl;
    uint8_t pad[2];
    uint32_t ip;
};
struct REC_PACKED huaWeiScreenCfgInfo_t {
    char userName[32];
    char passWord[32];
    uint8_t isPwrCtrl;
    uint8_t screenNum;
    uint8_t pad[2];
    huaWeiScreenOtherCfgInfo_t otherCfg[2];
};
static_assert(sizeof(huaWeiScreenOtherCfgInfo_t) == 8, "huaWeiScreenOtherCfgInfo_t");
static_assert(sizeof(huaWeiScreenCfgInfo_t) == 84, "huaWeiScreenCfgInfo_t");
