// Runtime state of the room: the state record, device id, RF state and device tables.
//
// Single values are atomics and may be used from any task. Records that callers
// use in place are handed out as a StoreGuard that holds the record's lock:
// keep it short-lived and call no other store accessor while holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cnt_ctrl_app/store/store_guard.h"
#include "platform/vos/vos.h"

// ---- Value types of the state record -------------------------------------------
// The value types are 32-bit: a stored number outside the names (from a file
// or a message) converts to the type and back without undefined behaviour.
typedef enum : uint32_t {
    ePRJ_INPUT_TYPE_NONE = 0,
    ePRJ_INPUT_TYPE_PC = 1,
    ePRJ_INPUT_TYPE_LAPTOP = 2,
    ePRJ_INPUT_TYPE_VDP = 3,
    ePRJ_INPUT_TYPE_VEDIO = 4,  // broadcast video
    ePRJ_INPUT_TYPE_MAINBOARD_VGA = 5,
} ePrjInputType;

typedef enum : uint32_t {
    eAV_SRC_PC = 1,
    eAV_SRC_LAPTOP = 2,
    eAV_SRC_VDP = 3,
    eAV_SRC_BRD_VIDEO = 4,
} eAvSrcType;

typedef enum : uint32_t {
    eAUDIO_TYPE_AUDIO_PC = 1,
    eAUDIO_TYPE_AUDIO_LAPTOP = 2,
    eAUDIO_TYPE_AUDIO_VDP = 3,
    eAUDIO_TYPE_AUDIO_BRDCST = 4,
    eAUDIO_TYPE_AUDIO_NONE = 5,
} eAudiotType;

typedef enum : uint32_t {
    eSCR_SCROLL_STAT_IDLE = 0,
    eSCR_SCROLL_STAT_UP = 1,
    eSCR_SCROLL_STAT_DOWN = 2,
} eScrScrollStat;

typedef enum : uint32_t {
    eCNT_CTRL_PRJ_PWR_STAT_OFF = 0,
    eCNT_CTRL_PRJ_PWR_STAT_WORKING = 1,
    eCNT_CTRL_PRJ_PWR_STAT_OPENING = 2,
    eCNT_CTRL_PRJ_PWR_STAT_CLOSING = 3,
} eCntCtrlPrjPwrStat;

typedef enum : uint32_t {
    eHDMI_INPUT_TYPE_PC_LVDS = 0,
    eHDMI_INPUT_TYPE_PC_HDMI = 1,
    eHDMI_INPUT_TYPE_LAPTOP = 2,
    eHDMI_INPUT_TYPE_VIDEO_BRD = 3,
} eHdmiInputType;

typedef enum : uint32_t {
    eCNT_IP_TALK_ST_IDLE = 0,
    eCNT_IP_TALK_ST_CALL_ON_REQ = 1,
    eCNT_IP_TALK_ST_WORKING = 2,
    eCNT_IP_TALK_ST_CALL_OFF_REQ = 3,
    eCNT_IP_TALK_ST_LISTENER = 4,
} cntIpTalkStatus;

typedef enum : uint32_t {
    eCNT_CTRL_RECORD_STAT_ON = 0,
    eCNT_CTRL_RECORD_STAT_OFF = 1,
    eCNT_CTRL_RECORD_STAT_RECORDING = 2,
    eCNT_CTRL_RECORD_STAT_PAUSE = 3,
    eCNT_CTRL_RECORD_STAT_OPENING = 4,
    eCNT_CTRL_RECORD_STAT_CLOSING = 5,
    eCNT_CTRL_RECORD_STAT_OFFLINE = 6,
} eCntCtrlRecordStat;

typedef enum : uint32_t {
    eCNT_CTRL_PC_PWR_STAT_OFF = 0,
    eCNT_CTRL_PC_PWR_STAT_WORKING = 1,
    eCNT_CTRL_PC_PWR_STAT_OPENING = 2,
    eCNT_CTRL_PC_PWR_STAT_CLOSING = 3,
} eCntCtrlPcPwrStat;

typedef enum : uint32_t {
    eELE_CLOCK_STATE_DISABLE = 0,
    eELE_CLOCK_STATE_OFFLINE = 1,
    eELE_CLOCK_STATE_ON = 2,
    eELE_CLOCK_STATE_OFF = 3,
} eEleClockState;

// The broadcast session, filled in place by the broadcast procedures.
struct brd_ses_desc {
    uint16_t sessionId;
    uint16_t port;
    uint32_t addr;
    eOsBool Decoder_Run;
    eOsBool Decoder_Started;
    uint8_t SessionType;
    uint8_t StreamType;
    eOsBool isBrdForced;
    char taskName[128];
};

struct tEleClockMode {
    char devId[32];
    uint32_t time;
    uint8_t mode;
    uint8_t resv[3];
};

// ---- Device id, watchdog, base information --------------------------------------
struct tDevFunctionInfo {
    uint32_t extDevCtrl;
    uint32_t audioRcv;
    uint32_t videoRcv;
    uint32_t audioPush;
    uint32_t videoPush;
    uint32_t liveClass;
    uint32_t rfDevCtrl;
    uint32_t doubleClass;
    uint32_t scene;
    uint32_t elecClockCtrl;
    uint32_t pictureBroadcast;
    uint32_t rf32Channel;
    uint32_t webRtcAudio;
    uint32_t webRtcVideo;
};

struct tMqttDevBaseInfo {
    char versionNum[32];
    char platform[32];
    char devName[32];
    tDevFunctionInfo function;
};

// Store start-up: device id, every settings record, runtime defaults. Always 0.
int central_ctrl_init_sys_state();
// Derives "28" + eight digits from the MAC address into bufP (>= 11 bytes).
// Retries the MAC read once a second until it succeeds. 0, or -1 for null.
int initDevId(uint8_t* bufP, uint8_t len);
// Ten characters and a terminating zero; fixed after start-up.
const char* central_ctrl_get_dev_id();
uint8_t sys_cfg_dig_brd_enable();
uint8_t dev_is_qm72_device();
uint8_t dev_is_qm73_device();
uint8_t sys_cfg_get_wdg_enable();
// Telnet daemon on or off from the advanced settings.
void initSystemTelnetAction();
// Built afresh on every call.
tMqttDevBaseInfo sys_state_get_base_info();
// Four bytes from /dev/urandom; 0 when it cannot be read.
uint32_t getRandNumFromSys();

// ---- Runtime state record: plain pairs ---------------------------------------------
void sys_state_set_cur_proj(ePrjInputType v);
ePrjInputType sys_state_get_cur_proj();
void sys_state_set_cur_cnt_mon(ePrjInputType v);
ePrjInputType sys_state_get_cur_cnt_mon();
void sys_state_set_def_av(eAvSrcType v);
eAvSrcType sys_state_get_def_av();
void sys_state_set_cur_audio(eAudiotType v);
eAudiotType sys_state_get_cur_audio();
void sys_state_set_screen_state(eScrScrollStat v);
eScrScrollStat sys_state_get_screen_state();
void sys_state_set_hdbt_screen_state(eScrScrollStat v);
void sys_state_set_project_state(eCntCtrlPrjPwrStat v);
eCntCtrlPrjPwrStat sys_state_get_project_state();
void sys_state_set_hdbt_project_state(eCntCtrlPrjPwrStat v);
eCntCtrlPrjPwrStat sys_state_get_hdbt_project_state();
void sys_state_set_audio_vol(uint8_t v);
uint8_t sys_state_get_audio_vol();
void sys_state_set_mic_vol(uint8_t v);
uint8_t sys_state_get_mic_vol();
void sys_state_set_mute(eOsBool v);
eOsBool sys_state_get_mute();
void sys_state_set_mic_state(eOsBool v);
eOsBool sys_state_get_mic_state();
void sys_state_set_sys_power(eOsBool v);
eOsBool sys_state_get_sys_power();
void sys_state_set_proj_lamp(eOsBool v);
eOsBool sys_state_get_proj_lamp();
void sys_state_set_hdbt_proj_lamp(eOsBool v);
eOsBool sys_state_get_hdbt_proj_lamp();
void sys_state_set_proj_lamp_time(uint32_t v);
uint32_t sys_state_get_proj_lamp_time();
void sys_state_set_sys_time(uint32_t v);
uint32_t sys_state_get_sys_time();
void sys_state_set_proj_time(uint32_t v);
uint32_t sys_state_get_proj_time();
void sys_state_set_trouble_flags(uint8_t v);
uint8_t sys_state_get_trouble_flags();
void sys_state_set_brd_gain(int8_t v);
int8_t sys_state_get_brd_gain();
void sys_state_set_cur_brd_vol(uint8_t v);
uint8_t sys_state_get_cur_brd_vol();
void sys_state_set_ext_lock_state(eOsBool v);
eOsBool sys_state_get_ext_lock_state();
void sys_state_set_lock_state(eOsBool v);
uint8_t sys_state_get_lock_state();
void sys_state_set_sys_ready_state(eOsBool v);
uint8_t sys_state_get_sys_ready_state();
void sys_state_set_ext_audio_state(eOsBool v);
eOsBool sys_state_get_ext_audio_state();
void sys_state_set_ang_pc_audio_state(eOsBool v);
eOsBool sys_state_get_ang_pc_audio_state();
void sys_state_set_cur_all_in_one_pc_mon(eHdmiInputType v);
eHdmiInputType sys_state_get_cur_all_in_one_pc_mon();
void sys_state_set_cur_disp_resolution(uint8_t v);
uint8_t sys_state_get_cur_disp_resolution();
void sys_state_set_mon_lcd_state(eOsBool v);
void sys_state_set_pc_door_lock_state(eOsBool v);
uint8_t sys_state_get_pc_door_lock_state();
void sys_state_set_cur_hdmi_audio_flag(eOsBool v);
eOsBool sys_state_get_cur_hdmi_audio_flag();
void sys_state_set_cur_embeded_edid_flag(eOsBool v);
eOsBool sys_state_get_cur_embeded_edid_flag();
void sys_state_set_local_ip(uint32_t v);
uint32_t sys_state_get_local_ip();
void sys_state_set_server_ip(uint32_t v);
// The sniffer's address while the sniffer flag is set, else the server address.
uint32_t sys_state_get_server_ip();
void sys_state_set_sniffer_ip(uint32_t v);
void sys_state_set_connect_for_sniffer_flag(eOsBool v);
eOsBool sys_state_get_connect_for_sniffer_flag();
void sys_state_set_magic_id(uint32_t v);
uint32_t sys_state_get_magic_id();
void sys_state_set_cnt_local_pc_state(uint8_t v);
uint8_t sys_state_get_cnt_local_pc_state();
void sys_state_set_cnt_ip_talk_st(cntIpTalkStatus v);
cntIpTalkStatus sys_state_get_cnt_ip_talk_st();
void sys_state_set_cnt_ip_talk_port(uint16_t v);
uint16_t sys_state_get_cnt_ip_talk_port();
void sys_state_set_cnt_ip_talk_ip(uint32_t v);
uint32_t sys_state_get_cnt_ip_talk_ip();
void sys_state_set_cnt_trb_st(uint32_t v);
uint32_t sys_state_get_cnt_trb_st();
void sys_state_set_multi_sceen_class_same_disp_flag(eOsBool v);
eOsBool sys_state_get_multi_sceen_class_same_disp_flag();
void sys_state_set_bak_mon_input_type(ePrjInputType v);
ePrjInputType sys_state_get_bak_mon_input_type();
void sys_state_set_cnt_all_pwr_on_flag(eOsBool v);
eOsBool sys_state_get_cnt_all_pwr_on_flag();
void sys_state_set_only_aud_amp_on_flag(eOsBool v);
eOsBool sys_state_get_only_aud_amp_on_flag();
void sys_state_set_vx63_pwr_key_flag(eOsBool v);
eOsBool sys_state_get_vx63_pwr_key_flag();
void sys_state_set_record_state(eCntCtrlRecordStat v);
eCntCtrlRecordStat sys_state_get_record_state();
void sys_state_set_sys_telnet_ctrl(eOsBool v);
eOsBool sys_state_get_sys_telnet_ctrl();
void sys_state_set_wireless_mic_online_st(eOsBool v);
eOsBool sys_state_get_wireless_mic_online_st();
void sys_state_set_req_logo_sync_flag(eOsBool v);
eOsBool sys_state_get_req_logo_sync_flag();
void sys_state_set_pc_link_try_open_pwr_flag(uint8_t v);
uint8_t sys_state_get_pc_link_try_open_pwr_flag();
void sys_cfg_set_ele_clock_state(uint8_t v);
uint8_t sys_cfg_get_ele_clock_state();
void sys_state_set_class_over_alarm_flag(uint8_t v);
uint8_t sys_state_get_class_over_alarm_flag();
void sys_state_set_class_over_alarm_act_flag(uint8_t v);
uint8_t sys_state_get_class_over_alarm_act_flag();
void sys_state_set_server_alarm_extend_time_value_sec(uint32_t v);
uint32_t sys_state_get_server_alarm_extend_time_value_sec();

// ---- Runtime state record: accessors with behaviour of their own -------------------
// Outlets 0..2; other numbers are ignored / read false.
void sys_state_set_extend_dev_power(uint8_t ExtNum, eOsBool power);
eOsBool sys_state_get_extend_dev_power(uint8_t ExtNum);
void sys_state_set_broadcast(eOsBool v);
// False unless the analog broadcast is enabled in the main settings.
eOsBool sys_state_get_broadcast();
// 1 sets the trouble bit (0, 1, 2), any other value clears it.
void sys_state_set_manual_trouble(eOsBool ts);
void sys_state_set_proj_trouble(eOsBool ts);
void sys_state_set_hdbt_prj_trouble(eOsBool ts);
uint8_t sys_state_get_manual_trouble();
uint8_t sys_state_get_proj_trouble();
uint8_t sys_state_get_hdbt_prj_trouble();
// Broadcast video (4) is remembered as the current default source.
void sys_state_set_last_proj(ePrjInputType src);
ePrjInputType sys_state_get_last_proj();
StoreGuard<brd_ses_desc> sys_state_get_dgt_brd();
uint16_t sys_state_get_brd_ses_id();
uint8_t sys_state_get_brd_ses_type();
uint8_t sys_state_get_brd_ses_stream_type();
eOsBool sys_state_is_brd_forced();
eOsBool sys_get_video_brd_state();
eOsBool sys_get_vlc_brd_state();
void sys_cfg_default_ele_clock_state_proc();
StoreGuard<tEleClockMode> sys_state_get_ele_clock_mode();
void sys_state_reset_ele_clock_mode();
uint32_t sys_state_get_curent_actual_time_sec();
uint8_t sys_state_get_alarm_time_value_minute();
uint8_t sys_state_get_alarm_extend_time_value_minute();
uint8_t sys_state_get_class_over_alarm_voice_disable_flag();

// ---- RF device state ----------------------------------------------------------------
constexpr unsigned CNT_RF_DEV_MAX = 32;
typedef uint8_t tRfDevByteArray[CNT_RF_DEV_MAX];

StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_status();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_ctrl();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_last_valid_ctrl();
StoreGuard<tRfDevByteArray> sys_state_get_rf_dev_cur_local_act();
StoreGuard<tRfDevByteArray> sys_state_get_rf_curtain_last_cmd();
uint8_t sys_state_get_special_rf_dev_status(uint8_t devid);
uint8_t sys_state_get_special_rf_dev_ctrl(uint8_t devid);
void sys_state_set_rf_dev_status(uint8_t devId, uint8_t state);
void sys_state_set_rf_dev_cur_local_act(uint8_t devId, uint8_t rfcmd);
uint32_t sys_state_get_rf_dev_online_status();
void sys_state_set_rf_dev_online_status(uint8_t rf_dev_id, uint32_t status);
void sys_state_set_rf_dev_online_mask(uint32_t mask);
void sys_state_init_rf_dev_cur_local_act();

// ---- Power statistics (devices 0..32) -------------------------------------------------
constexpr unsigned CNT_PWR_ST_DEV_MAX = 33;
uint16_t sys_state_get_rf_dev_pwr_st_idx(uint8_t devId);
void sys_state_set_rf_dev_pwr_st_idx(uint8_t devId, uint16_t idx);
uint32_t sys_state_get_dev_cur_pwr_st_period(uint8_t idx);
void sys_state_set_dev_cur_pwr_st_period(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_cur_pwr_st_val(uint8_t idx);
void sys_state_set_dev_cur_pwr_st_val(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_hr_st_period(uint8_t idx);
void sys_state_set_dev_hr_st_period(uint8_t idx, uint32_t val);
uint32_t sys_state_get_dev_hr_st_val(uint8_t idx);
void sys_state_set_dev_hr_st_val(uint8_t idx, uint32_t val);
uint16_t sys_state_get_cnt_pwr_st_idx();
void sys_state_set_cnt_pwr_st_idx(uint16_t v);
uint32_t sys_state_get_cnt_pwr_st_timestamp();
void sys_state_set_cnt_pwr_st_timestamp(uint32_t v);
uint32_t sys_state_get_cnt_pwr_st_period();
void sys_state_set_cnt_pwr_st_period(uint32_t v);
uint32_t sys_state_get_cnt_cur_pwr_st_period();
void sys_state_set_cnt_cur_pwr_st_period(uint32_t v);
void ResetDevPwrStStatus();

// ---- Display ports --------------------------------------------------------------------
typedef enum : uint32_t {
    eCNT_DISP_PORT_TYPE_PRJ = 0,
    eCNT_DISP_PORT_TYPE_HDBT = 1,
    eCNT_DISP_PORT_TYPE_MON_LCD = 2,
    eCNT_DISP_PORT_TYPE_MAX = 3,
} eCntDispPortType;

struct tDispPortSt {
    uint8_t dispPortSt;
    uint8_t dispType;
    uint8_t validEdidB;
    uint8_t resv;
    uint8_t edid[256];
};

// Empty guard for ports above 2.
StoreGuard<tDispPortSt> sys_state_get_cnt_hdmi_hpd_st(uint8_t dispPort);
void sys_state_set_cnt_hdmi_hpd_st(uint8_t dispPort, tDispPortSt portSt);
void sys_state_reset_cnt_hdmi_hpd_st();

// ---- Charging stand and microphones ------------------------------------------------------
typedef enum : uint32_t {
    eMIC_CHARGE_STUB_TYPE_RW318 = 0,
    eMIC_CHARGE_STUB_TYPE_LB27C = 1,
} eMicChargeStubType;

typedef enum : uint32_t {
    eMIC_CUR_STATE_OFFLINE = 0,
    eMIC_CUR_STATE_CHARGING = 1,
    eMIC_CUR_STATE_USING = 2,
} eMicCurSate;

typedef enum : uint32_t {
    eMIC_TYPE_RW317 = 0,
    eMIC_TYPE_LB27M = 1,
} eMicType;

struct MicStInfo {
    eMicCurSate micOnlineSt;
    uint8_t micChargeval;
    uint8_t forceRep;
    eMicType micType;
    uint32_t micId;
    uint32_t micChargeCnt;
    uint32_t timoutVal;
};

struct ChargeStubInfo {
    uint8_t micStubSt;
    eMicChargeStubType micStubType;
    uint8_t stubTimeoutVal;
    uint8_t micAlarmFlag;
    uint8_t micAlarmActFlag;
    uint32_t micStubId;
    MicStInfo micSt[4];
    uint8_t micSlotSt[2];
};

struct MicStShakeFilter {
    uint8_t micShakeFilterFlag[4];
    uint32_t micShakeFilterTimer[4];
    MicStInfo micCurSt[4];
    MicStInfo micOldSt[4];
};

void sys_state_set_charge_stub_st(ChargeStubInfo chargStubSt);
StoreGuard<ChargeStubInfo> sys_state_get_charge_stub_st();
void sys_state_reset_charge_stub_st();
void reset_mic_stub_timeout_val();
uint8_t sys_state_get_mic_alarm_flag();
void sys_state_set_mic_alarm_flag(uint8_t v);
uint8_t sys_state_get_mic_alarm_act_flag();
void sys_state_set_mic_alarm_act_flag(uint8_t v);
eOsBool sys_state_get_charge_stub_exist_flag();
void sys_state_set_charge_stub_exist_flag(eOsBool v);
StoreGuard<MicStShakeFilter> sys_state_get_mic_shake_filter_info();

// ---- RF wall-box reports ------------------------------------------------------------------
struct tRfDev86BoxRepInfo {
    eOsBool infoValidF;
    int16_t temperature;
    int16_t humidity;
};
typedef tRfDev86BoxRepInfo tRfDev86BoxRepTable[CNT_RF_DEV_MAX];

void sys_state_set_86box_rep_info(uint8_t rfId, tRfDev86BoxRepInfo repInfo);
StoreGuard<tRfDev86BoxRepTable> sys_state_get_86box_rep_info();
// Average of the valid wall-box reports of RF ids 2..31; 0, or -1.
int GetCentDevTemperatureAndHumidity(uint16_t* repTemperatureP, uint16_t* repHumidityP, uint32_t* illuP);

// ---- Auxiliary devices found on the network ------------------------------------------------
constexpr unsigned CNT_AUX_DEV_MAX = 32;

struct aux_dev_info_Typedef {
    char devName[32];
    char devId[32];
    char version[32];
    char platform[32];
};

struct tAuxDevsData {
    aux_dev_info_Typedef aux_dev_info;
    uint8_t timeouts;
};

void set_aux_dev_info(const aux_dev_info_Typedef* pInfo);
void clear_aux_dev_info(const aux_dev_info_Typedef* pInfo);
void cnt_reset_aux_dev_info_times(const char* pId);
void cnt_clear_all_aux_dev_info();
// Empty guard unless idx < 32 and the slot's four texts are all set.
StoreGuard<aux_dev_info_Typedef> cnt_get_aux_dev_info_by_idx(uint8_t idx);
// 1 when a filled slot names a "vx70" panel.
uint8_t IsSupportVx70();

// ---- Face-recognition access data -------------------------------------------------------------
constexpr unsigned FACE_AI_TOKEN_MAX = 40000;

struct face_ai_uri_info {
    char face_ai_uri[256];
    char face_ai_prjid[128];
    char face_ai_face_sets[128];
    char school_name[128];
    char face_ai_token[FACE_AI_TOKEN_MAX];
    char face_ai_ak[256];
    char face_ai_sk[256];
    eOsBool tokenValidFlag;
    eOsBool faceAiUriValidFlag;
    eOsBool faceAiAkSkValidFlag;
};

void sys_state_set_face_ai_uri(const char* aiUriP, const char* prjIdP, const char* faceSetsNameP,
                               const char* schoolNameP);
// Empty guards while the addresses were not set.
StoreGuard<face_ai_uri_info> sys_state_get_face_ai_uri();
StoreGuard<char> sys_state_get_face_ai_prj_id();
StoreGuard<char> sys_state_get_face_ai_face_set();
StoreGuard<char> sys_state_get_face_ai_school_name();
void sys_state_set_face_ai_ak_sk_info(const char* akP, const char* skP);
StoreGuard<char> sys_state_get_face_ai_ak_info();
StoreGuard<char> sys_state_get_face_ai_sk_info();
void sys_state_set_face_ai_token(eOsBool validFlag, const char* tokenHeaderP, uint16_t headerLlen, const char* tokenP,
                                 uint16_t tokenLen);
StoreGuard<char> sys_state_get_face_ai_token();
void sys_state_reset_face_ai_url();
void init_face_ai_uri_info();

// ---- RF device names and air-mode, brightness and channel names ---------------------------------
typedef enum : uint32_t {
    RF_DEV_TYPE_AIR = 0,
    RF_DEV_TYPE_LED = 1,
    RF_DEV_TYPE_CURTAIN = 2,
    RF_DEV_TYPE_THIRD_SMARTLIGHT = 3,
    RF_DEV_TYPE_SINGLE_PHASE_AIR_SWITCH = 4,
    RF_DEV_TYPE_THREE_PHASE_AIR_SWITCH = 5,
    RF_DEV_TYPE_ENERGY_METER = 6,
    RF_DEV_TYPE_ENV_SENSOR = 7,
    RF_DEV_TYPE_WATER_METER = 8,
    RF_DEV_TYPE_DOOR = 9,
    RF_DEV_TYPE_SOCKET = 10,
    RF_DEV_TYPE_TARVO_SMARTLIGHT = 11,
    RF_DEV_TYPE_LINK_PANEL = 12,
    RF_DEV_TYPE_LARGE_SCREEN = 13,
    RF_DEV_TYPE_MAX = 255,
} eRfDevType;

// File layouts (little-endian, byte for byte).
#pragma pack(push, 1)
struct tRfDevName {
    char name[20];     // GB2312
    uint32_t nameLen;  // bytes of name
    uint32_t devType;  // eRfDevType, 255 = no device
};
struct tRfDevNameMap {
    tRfDevName devName[CNT_RF_DEV_MAX];
};
struct tRfAirModelCfg {
    int32_t syncVal;  // -2: no table could be loaded
    char airModelName1[32];
    char airModelName2[32];
    char airModelName3[32];
    char airModelName4[32];
    char airModelName5[32];
    char airModelName6[32];
    char airModelName7[32];
};
struct tRfBrightnessCfg {
    uint8_t recvFlag;
    char brightnessName1[32];
    char brightnessName2[32];
    char brightnessName3[32];
    char brightnessName4[32];
};
struct tRfChannelCfg {
    uint8_t recvFlag;
    char channelName1[32];
    char channelName2[32];
    char channelName3[32];
    char channelName4[32];
};
#pragma pack(pop)
static_assert(sizeof(tRfDevName) == 28, "tRfDevName");
static_assert(offsetof(tRfDevName, nameLen) == 20 && offsetof(tRfDevName, devType) == 24, "tRfDevName");
static_assert(sizeof(tRfDevNameMap) == 896, "tRfDevNameMap");
static_assert(sizeof(tRfAirModelCfg) == 228, "tRfAirModelCfg");
static_assert(offsetof(tRfAirModelCfg, airModelName2) == 36 && offsetof(tRfAirModelCfg, airModelName7) == 196,
              "tRfAirModelCfg");
static_assert(sizeof(tRfBrightnessCfg) == 129 && offsetof(tRfBrightnessCfg, brightnessName4) == 97, "tRfBrightnessCfg");
static_assert(sizeof(tRfChannelCfg) == 129 && offsetof(tRfChannelCfg, channelName4) == 97, "tRfChannelCfg");

// The bundle the server link's JSON reader fills (natural alignment).
struct tRfDevCfg {
    tRfAirModelCfg modeCfg;
    tRfBrightnessCfg brightnessCfg;
    tRfChannelCfg channelCfg;
    alignas(4) tRfDevNameMap RfDevNameMap;
};
static_assert(offsetof(tRfDevCfg, brightnessCfg) == 228 && offsetof(tRfDevCfg, channelCfg) == 357 &&
                  offsetof(tRfDevCfg, RfDevNameMap) == 488 && sizeof(tRfDevCfg) == 1384,
              "tRfDevCfg");

int load_rf_dev_name_map();
int save_rf_dev_name_map();
void sys_state_reset_rf_dev_name_map();
void sys_state_set_rf_dev_name(uint8_t idx, const tRfDevName* rfDevNameP);
// Empty guard for idx >= 32.
StoreGuard<tRfDevName> sys_state_get_rf_dev_name(uint8_t idx);
uint32_t sys_state_get_rf_dev_type(uint8_t idx);
StoreGuard<tRfDevNameMap> sys_state_get_rf_dev_name_map();
void load_rf_air_model_name_cfg();
void save_rf_air_model_name_cfg(const tRfAirModelCfg* cfgP);
void SetRfCfgBrightnessName(const tRfBrightnessCfg* cfgP);
void SetRfCfgChannelName(const tRfChannelCfg* cfgP);
StoreGuard<tRfAirModelCfg> sys_cfg_get_air_model_name_cfg();
StoreGuard<tRfBrightnessCfg> GetRfCfgBrightnessName();
StoreGuard<tRfChannelCfg> GetRfCfgChannelName();

// ---- Text side files ------------------------------------------------------------------------
// Longest text load_cfg_from_file returns; longer files are cut (with an error line).
constexpr size_t CNT_CFG_TEXT_MAX_LEN = 4095;
// The file's text (at most CNT_CFG_TEXT_MAX_LEN bytes), or "null" when it does
// not open. *truncatedP (may be null) tells whether the file was longer.
std::string load_cfg_from_file(const char* path, bool* truncatedP = nullptr);
// Replaces the file with the text (nothing when either is null).
void save_cfg_to_file(const char* path, const char* text);
// Replaces the file with length bytes; 0, or -1.
int cnt_write_file(const char* file_name, const void* buf, size_t length);
void init_transparent_transmission_enable();
void init_rs485_serial_port_cfg();
