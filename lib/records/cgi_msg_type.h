// The settings datagram of the CGI programs: one type byte, then the record of
// that type exactly as stored in its settings file, one UDP datagram to
// 127.0.0.1:8306.
#pragma once

typedef enum {
    CNT_CGI_MSG_TYPE_SET_SYS_CFG = 0,
    CNT_CGI_MSG_TYPE_SET_PC_LINK = 1,
    CNT_CGI_MSG_TYPE_SET_DSP_AUD = 2,
    CNT_CGI_MSG_TYPE_SET_HDBT_CFG = 3,
    CNT_CGI_MSG_TYPE_SET_VLAN_CFG = 4,
    CNT_CGI_MSG_TYPE_SYS_ADV_CFG = 5,
    CNT_CGI_MSG_TYPE_TRD_REC_CFG = 6,
    CNT_CGI_MSG_TYPE_SMART_CLASS_CFG = 7,
    CNT_CGI_MSG_TYPE_SET_ENV_PARA_CFG = 8,
    CNT_CGI_MSG_TYPE_SET_HUAWEI_SCR_CFG = 9,
    CNT_CGI_MSG_TYPE_SET_POWER_INTERFACE_CFG = 10,
    CNT_CGI_MSG_TYPE_SET_FIRST_PROJECTOR_CFG = 11,
    CNT_CGI_MSG_TYPE_SET_RF_LINK_CFG = 12,
    CNT_CGI_MSG_TYPE_SET_TRD_AUD_CFG = 13,
    CNT_CGI_MSG_TYPE_SET_5G_MIC_CFG = 14,
} cnt_cgi_msg_type_t;

#define CNT_CGI_PORT 8306
// One type byte and the largest record (1024 bytes).
#define CNT_CGI_MSG_MAX_LEN 1025
