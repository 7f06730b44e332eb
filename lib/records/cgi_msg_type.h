// Types of the settings datagram that the CGI programs send to the main
// program on UDP 127.0.0.1:8306: one type byte, then the record of that type
// byte for byte as it is laid out in its settings file.
#pragma once

#define CNT_CGI_MSG_PORT 8306
// Largest record a datagram carries (the sender's buffer holds one more byte).
#define CNT_CGI_MSG_MAX_RECORD 1024
// A whole datagram: the type byte and the largest record.
#define CNT_CGI_MSG_MAX_LEN (CNT_CGI_MSG_MAX_RECORD + 1)

typedef enum {
    CNT_CGI_MSG_TYPE_SET_SYS_CFG = 0,               // central_ctrl_cfg, 480
    CNT_CGI_MSG_TYPE_SET_PC_LINK = 1,               // pclink_cfg, 65
    CNT_CGI_MSG_TYPE_SET_DSP_AUD = 2,               // none
    CNT_CGI_MSG_TYPE_SET_HDBT_CFG = 3,              // central_projector_cfg_t of projector 2, 464
    CNT_CGI_MSG_TYPE_SET_VLAN_CFG = 4,              // VLAN table
    CNT_CGI_MSG_TYPE_SYS_ADV_CFG = 5,               // central_sys_adv_cfg_t, 256
    CNT_CGI_MSG_TYPE_TRD_REC_CFG = 6,               // cnt_rec_dev_cfg_t, 1024
    CNT_CGI_MSG_TYPE_SMART_CLASS_CFG = 7,           // class-mode record, 1024
    CNT_CGI_MSG_TYPE_SET_ENV_PARA_CFG = 8,          // sensor table, 34
    CNT_CGI_MSG_TYPE_SET_HUAWEI_SCR_CFG = 9,        // huaWeiScreenCfgInfo_t, 84
    CNT_CGI_MSG_TYPE_SET_POWER_INTERFACE_CFG = 10,  // cnt_power_interface_cfg_t, 3
    CNT_CGI_MSG_TYPE_SET_FIRST_PROJECTOR_CFG = 11,  // central_projector_cfg_t of projector 1, 464
    CNT_CGI_MSG_TYPE_SET_RF_LINK_CFG = 12,          // central_rf_link_cfg_t, 104
    CNT_CGI_MSG_TYPE_SET_TRD_AUD_CFG = 13,          // third_aud_dev_cfg_t, 390
    CNT_CGI_MSG_TYPE_SET_5G_MIC_CFG = 14,           // cnt_5g_mic_cfg_t, 55
} cnt_cgi_msg_type_t;
