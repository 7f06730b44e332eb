/*
 * Routes each service message to its handler through one constant table and publishes the device
 * state when the handler asks for it. The message type is used directly as the table index, so the
 * lookup is right only while row i describes type i; the compile-time checks below enforce that.
 * CntCtrlRcvMsgProc refuses a bad type first, then a message that is too short, then drops types
 * without a handler, and only then makes the call. Its result tells the caller at which of these
 * stages the message ended.
 */
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"

#include <cstdio>

#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/store/state_aux_dev.h"
#include "app/cnt_ctrl_app/store/state_rf_names.h"
#include "lib/records/records.h"
#include "lib/sys_services/sys_services.h"

// Each row holds the type, a name for the log, the least payload length and the handler. The
// length is a lower bound only: type 56 starts at its short form and also lets the longer one
// through. With a minimum of 0 nothing is checked here, so such a handler has to look at the
// length itself before it reads a payload. Many rows share a handler, which receives just the
// message and has to tell the types apart by msgType. A null handler means that the type is known
// but ignored. A new type needs its row at its own index.
constexpr tMgmrDispatchEntry g_mgmr_dispatch_table[eSVC_MSG_TYPE_MAX + 1] = {
    {0, "eSVC_MSG_TYPE_MIN", 0, nullptr},
    {1, "eSVC_MSG_TYPE_PWR_ON", 0, mgmr_on_pwr_on},
    {2, "eSVC_MSG_TYPE_PWR_OFF", 0, mgmr_on_pwr_off},
    {3, "eSVC_MSG_TYPE_OPEN_PRJ", 0, mgmr_on_open_prj},
    {4, "eSVC_MSG_TYPE_CLOSE_PRJ", 0, mgmr_on_close_prj},
    {5, "eSVC_MSG_TYPE_VGA_PRJ_SELECT", sizeof(tSvcByteMsg), mgmr_on_av_msg},
    {6, "eSVC_MSG_TYPE_VGA_MON_SWITCH", 0, mgmr_on_av_msg},
    {7, "eSVC_MSG_TYPE_MIC_SET_ON", 0, mgmr_on_av_msg},
    {8, "eSVC_MSG_TYPE_MIC_SET_OFF", 0, mgmr_on_av_msg},
    {9, "eSVC_MSG_TYPE_AUDIO_MUTE_ON", 0, mgmr_on_av_msg},
    {10, "eSVC_MSG_TYPE_AUDIO_MUTE_OFF", 0, mgmr_on_av_msg},
    {11, "eSVC_MSG_TYPE_AUDIO_VOL_SET", sizeof(tSvcByteMsg), mgmr_on_av_msg},
    {12, "eSVC_MSG_TYPE_MIC_VOL_SET", sizeof(tSvcByteMsg), mgmr_on_av_msg},
    {13, "eSVC_MSG_TYPE_SCR_SCROLL_UP_START", 0, mgmr_on_av_msg},
    {14, "eSVC_MSG_TYPE_SCR_SCROLL_DOWN_START", 0, mgmr_on_av_msg},
    {15, "eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED", 0, mgmr_on_brdcst_msg},
    {16, "eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS", 0, mgmr_on_brdcst_msg},
    {17, "eSVC_MSG_TYPE_BRDCST_ON", 0, mgmr_on_brdcst_msg},
    {18, "eSVC_MSG_TYPE_BRDCST_OFF", 0, mgmr_on_brdcst_msg},
    {19, "eSVC_MSG_TYPE_EXTEND_PWR_ON", 0, nullptr},
    {20, "eSVC_MSG_TYPE_EXTEND_PWR_OFF", 0, nullptr},
    {21, "eSVC_MSG_TYPE_RESET_PRJ_TIME", sizeof(tSvcByteMsg), mgmr_on_reset_prj_time},
    {22, "eSVC_MSG_TYPE_PRJ_LAMP_ON", 0, mgmr_on_prj_lamp_on},
    {23, "eSVC_MSG_TYPE_PRJ_LAMP_OFF", 0, mgmr_on_prj_lamp_off},
    {24, "eSVC_MSG_TYPE_KEY_EVENT", 0, nullptr},
    {25, "eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS_TIMER", 0, nullptr},
    {26, "eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VGA", 0, nullptr},
    {27, "eSVC_MSG_TYPE_PRJ_MEDIA_SELECT_VEDIO", 0, mgmr_on_identity_msg},
    {28, "eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_OPEN", 0, mgmr_on_identity_msg},
    {29, "eSVC_MSG_TYPE_ALL_IN_ONE_PC_DOOR_CLOSE", 0, mgmr_on_identity_msg},
    {30, "eSVC_MSG_TYPE_CLEAR_TROUBLE", 0, mgmr_on_sys_msg},
    {31, "eSVC_MSG_TYPE_WATCHDOG_TIME", 0, mgmr_on_watchdog_time},
    {32, "eSVC_MSG_TYPE_MIC_CTRL", sizeof(tSvcByteMsg), mgmr_on_av_msg},
    {33, "eSVC_MSG_TYPE_DGT_BRD_START", 0, mgmr_on_brdcst_msg},
    {34, "eSVC_MSG_TYPE_DGT_BRD_STOP", 0, mgmr_on_brdcst_msg},
    {35, "eSVC_MSG_TYPE_START_DECOER", 0, nullptr},
    {36, "eSVC_MSG_TYPE_AC_CONTROL", 0, nullptr},
    {37, "eSVC_MSG_TYPE_ADJUST_BRD_GAIN", 0, mgmr_on_brdcst_msg},
    {38, "eSVC_MSG_TYPE_SYS_ENABLE", 0, mgmr_on_sys_msg},
    {39, "eSVC_MSG_TYPE_SYS_DISABLE", 0, mgmr_on_sys_msg},
    {40, "eSVC_MSG_TYPE_SYS_OFFLINE", 0, mgmr_on_sys_msg},
    {41, "eSVC_MSG_TYPE_BRD_DECODE_STOP", 0, mgmr_on_brdcst_msg},
    {42, "eSVC_MSG_TYPE_OFFLINE_SCHEDULE_UPDATE", sizeof(tOfflineEnableTable) * OFFLINE_TABLE_NUM, mgmr_on_sys_msg},
    {43, "eSVC_MSG_TYPE_RF_DEV_CTRL", sizeof(tSvcRfDevCtrlMsg), mgmr_on_rf_msg},
    {44, "eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET", 0, mgmr_on_brdcst_msg},
    {45, "eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET", 0, mgmr_on_brdcst_msg},
    {46, "eSVC_MSG_TYPE_RF_DEV_PWR_ST_REPORT", sizeof(tSvcRfDevPwrReportMsg), mgmr_on_rf_msg},
    {47, "eSVC_MSG_TYPE_PRJ_PWR_ST_REPORT", sizeof(tSvcCountMsg), mgmr_on_pwr_st_report},
    {48, "eSVC_MSG_TYPE_CNT_PWR_ST_REPORT", sizeof(tSvcCountMsg), mgmr_on_pwr_st_report},
    {49, "eSVC_MSG_TYPE_RF_DEV_STATUS_UPDATE", 0, mgmr_on_rf_msg},
    {50, "eSVC_MSG_TYPE_IP_RESET", 0, mgmr_on_sys_msg},
    {51, "eSVC_MSG_TYPE_ALL_IN_PC_KEY_PRESS", 0, mgmr_on_identity_msg},
    {52, "eSVC_MSG_TYPE_ALL_IN_PC_KEY_RELEASE", 0, mgmr_on_identity_msg},
    {53, "eSVC_MSG_TYPE_LOCK_STATE_LEVEL_HIGH", 0, mgmr_on_identity_msg},
    {54, "eSVC_MSG_TYPE_LOCK_STATE_LEVEL_LOW", 0, mgmr_on_identity_msg},
    {55, "eSVC_MSG_TYPE_IC_READER_DATA", 1, mgmr_on_identity_msg},
    {56, "eSVC_MSG_TYPE_IC_AUTH_RESULT", SVC_IC_AUTH_RESULT_SHORT_LEN, mgmr_on_identity_msg},
    {57, "eSVC_MSG_TYPE_LOCAL_AC_ACT", sizeof(tSvcByteMsg), mgmr_on_rf_msg},
    {58, "eSVC_MSG_TYPE_DEV_CTRL_EXT_ACT", sizeof(tSvcDevCtrlExtMsg), mgmr_on_rf_msg},
    {59, "eSVC_MSG_TYPE_USER_FEEDBACK_ACT", 0, mgmr_on_sys_msg},
    {60, "eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_EXIST", 0, mgmr_on_av_msg},
    {61, "eSVC_MSG_TYPE_EXT_AUDIO_SIGNAL_LOST", 0, mgmr_on_av_msg},
    {62, "eSVC_MSG_TYPE_IP_TALK_REQ_RESULT", sizeof(tSvcByteMsg), mgmr_on_aux_msg},
    {63, "eSVC_MSG_TYPE_IP_TALK_CALL_ON_REQ", 0, mgmr_on_aux_msg},
    {64, "eSVC_MSG_TYPE_IP_TALK_CALL_OFF_REQ", 0, mgmr_on_aux_msg},
    {65, "eSVC_MSG_TYPE_RF_DEV_NAME_MAPING_CMD", sizeof(tRfDevNameMap), mgmr_on_rf_msg},
    {66, "eSVC_MSG_TYPE_IC_DATA_FROM_SERVER", sizeof(tSvcCountMsg), mgmr_on_identity_msg},
    {67, "eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_EXIST", 0, mgmr_on_av_msg},
    {68, "eSVC_MSG_TYPE_PC_AUDIO_SIGNAL_LOST", 0, mgmr_on_av_msg},
    {69, nullptr, 0, nullptr},
    {70, "eSVC_MSG_TYPE_HDMI_HPD_EVENT", 0, mgmr_on_av_msg},
    {71, "eSVC_MSG_TYPE_RTC_TIME_SET", sizeof(tSvcRtcTimeMsg), mgmr_on_sys_msg},
    {72, "eSVC_MSG_TYPE_IP_RESET_TEST", sizeof(tSvcCountMsg), mgmr_on_sys_msg},
    {73, "eSVC_MSG_TYPE_SYS_ONLINE", 0, mgmr_on_sys_msg},
    {74, "eSVC_MSG_TYPE_LINK_PC_ONLINE", 0, mgmr_on_identity_msg},
    {75, "eSVC_MSG_TYPE_LINK_PC_OFFLINE", 0, mgmr_on_identity_msg},
    {76, "eSVC_MSG_TYPE_LINK_PC_CFG", sizeof(pclink_cfg), mgmr_on_cfg_msg},
    {77, "eSVC_MSG_TYPE_OPEN_HDBT_PRJ", 0, mgmr_on_open_hdbt_prj},
    {78, "eSVC_MSG_TYPE_CLOSE_HDBT_PRJ", 0, mgmr_on_close_hdbt_prj},
    {79, "eSVC_MSG_TYPE_PC_PWR_CTRL", sizeof(tSvcByteMsg), mgmr_on_identity_msg},
    {80, "eSVC_MSG_TYPE_ELE_LOCK", 0, mgmr_on_identity_msg},
    {81, "eSVC_MSG_TYPE_SEC_DISP_SELECT", sizeof(tSvcByteMsg), mgmr_on_av_msg},
    {82, "eSVC_MSG_TYPE_SET_INFO_CMD", sizeof(tSvcSetInfoMsg), mgmr_on_sys_msg},
    {83, "eSVC_MSG_TYPE_HDBT_PRJ_ST_REPORT", sizeof(tSvcHdbtPrjStMsg), mgmr_on_hdbt_prj_st_report},
    {84, "eSVC_MSG_TYPE_SET_QRCODE", 0, mgmr_on_identity_msg},
    {85, "eSVC_MSG_TYPE_SET_SYS_ADV_CFG", 0, mgmr_on_cfg_msg},
    {86, "eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG", 0, mgmr_on_cfg_msg},
    {87, "eSVC_MSG_TYPE_SET_SYS_CFG", sizeof(central_ctrl_cfg), mgmr_on_cfg_msg},
    {88, "eSVC_MSG_TYPE_WIRELESS_MIC_ONLINE_ST", SVC_WIRELESS_MIC_HEAD_LEN, mgmr_on_aux_msg},
    {89, "eSVC_MSG_TYPE_CNT_TRB_SHOT_REPORT", sizeof(tSvcByteMsg), mgmr_on_sys_msg},
    {90, "eSVC_MSG_TYPE_CLEAR_TRB_CMD", sizeof(tSvcTroubleClearMsg), mgmr_on_sys_msg},
    {91, "eSVC_MSG_TYPE_REC_DEV_ST_REPORT", 0, nullptr},
    {92, "eSVC_MSG_TYPE_REC_DEV_PANEL_REQ", 0, nullptr},
    {93, "eSVC_MSG_TYPE_SET_THRD_REC_CFG", 0, mgmr_on_cfg_msg},
    {94, "eSVC_MSG_TYPE_CHARGE_STUB_ST_REPORT", 0, mgmr_on_aux_msg},
    {95, "eSVC_MSG_TYPE_SRV_SET_COMM_CFG", 0, mgmr_on_cfg_msg},
    {96, "eSVC_MSG_TYPE_SRV_GET_COMM_CFG", 0, mgmr_on_cfg_msg},
    {97, "eNTP_MSG_TYPE_TIME_SYNC_FAIL_INFO", 0, nullptr},
    {98, "eSVC_MSG_TYPE_ONLY_AUDIO_AMP_ON", 0, mgmr_on_only_audio_amp_on},
    {99, "eSVC_MSG_TYPE_ONLY_AUDIO_AMP_OFF", 0, nullptr},
    {100, "eSVC_MSG_TYPE_CLASS_TYPE_CFG", sizeof(cnt_smart_class_cfg), mgmr_on_cfg_msg},
    {101, "eSVC_MSG_TYPE_MULTI_SCN_SWITCH", 0, mgmr_on_av_msg},
    {102, "eSVC_MSG_TYPE_FACE_AI_USER_AUTH_REQ", 1, mgmr_on_identity_msg},
    {103, "eSVC_MSG_TYPE_FACE_AI_USER_ST_REPORT", 1, mgmr_on_identity_msg},
    {104, "eSVC_MSG_TYPE_SMART_CLASS_SYS_PWR_ON", 0, mgmr_on_smart_class_pwr_on},
    {105, "eSVC_MSG_TYPE_CAMARE_QRCODE_SCANNING_AUTH_REQ", 1, mgmr_on_identity_msg},
    {106, "eSVC_MSG_TYPE_SRV_SET_AIR_MODE_NAME_CFG", 0, mgmr_on_rf_msg},
    {107, "eSVC_MSG_TYPE_LOGO_PIC_UPGRADE", sizeof(tSvcLogoUpgradeMsg), mgmr_on_sys_msg},
    {108, "eSVC_MSG_TYPE_SET_ENV_PARA_CFG", sizeof(envpara_table_cfg_Typedef), mgmr_on_cfg_msg},
    {109, "eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG", sizeof(huaWeiScreenCfgInfo_t), mgmr_on_cfg_msg},
    {110, "eSVC_MSG_TYPE_POWER_INTERFACE_CFG", 0, mgmr_on_cfg_msg},
    {111, "eSVC_MSG_TYPE_OPEN_SHIELD_PWR", 0, mgmr_on_open_shield_pwr},
    {112, "eSVC_MSG_TYPE_CLOSE_SHIELD_PWR", 0, mgmr_on_close_shield_pwr},
    {113, "eSVC_MSG_TYPE_ELE_CLOCK_ON", 0, mgmr_on_ele_clock_on},
    {114, "eSVC_MSG_TYPE_ELE_CLOCK_OFF", 0, mgmr_on_ele_clock_off},
    {115, "eSVC_MSG_TYPE_RECORD_CTRL", sizeof(tSvcByteMsg), mgmr_on_aux_msg},
    {116, "eSVC_MSG_TYPE_SET_RF_LINK_CFG", 0, mgmr_on_cfg_msg},
    {117, "eSVC_MSG_TYPE_5G_CHARGE_STUB_ST_REPORT", 0, mgmr_on_aux_msg},
    {118, "eSVC_MSG_TYPE_TELNET_CTRL", sizeof(tSvcByteMsg), mgmr_on_aux_msg},
    {119, "eSVC_MSG_TYPE_FORCE_CONNECT_SNIFFER", sizeof(tSvcByteMsg), mgmr_on_sys_msg},
    {120, "eSVC_MSG_TYPE_SET_VLAN_CFG", sizeof(srv_vlan_config), mgmr_on_cfg_msg},
    {121, "eSVC_MSG_TYPE_SRV_GET_IOT_CFG", 0, mgmr_on_cfg_msg},
    {122, "eSVC_MSG_TYPE_SET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_CMD", sizeof(tTransparentTransmissionCmd),
     mgmr_on_aux_msg},
    {123, "eSVC_MSG_TYPE_GET_SERIAL_DATA_TRANSPARENT_TRANSMISSION_RESPONSE", sizeof(tTransparentTransmissionCmd),
     mgmr_on_aux_msg},
    {124, "eSVC_MSG_TYPE_SRV_IC_DATA_CFG", 0, mgmr_on_identity_msg},
    {125, "eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE", sizeof(tSvcEleClockModeMsg), mgmr_on_cfg_msg},
    {126, "eSVC_MSG_TYPE_SRV_OPEN_API_ACCOUNT_CFG", 0, mgmr_on_cfg_msg},
    {127, "eSVC_MSG_TYPE_OPEN_HUAWEI_SCREEN", sizeof(tSvcByteMsg), mgmr_on_huawei_screen},
    {128, "eSVC_MSG_TYPE_CLOSE_HUAWEI_SCREEN", sizeof(tSvcByteMsg), mgmr_on_huawei_screen},
    {129, "eSVC_MSG_TYPE_HUAWEI_SCREEN_SWITCH_CHNL", sizeof(tSvcHuaweiScreenChnlMsg), mgmr_on_huawei_screen},
    {130, "eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG", sizeof(huaWeiScreenCfgInfo_t), mgmr_on_cfg_msg},
    {131, "eSVC_MSG_TYPE_SET_CHANN_NAME_CFG", sizeof(tChannNameConfig), mgmr_on_cfg_msg},
    {132, "eSVC_MSG_TYPE_GET_CHANN_NAME_CFG", 0, mgmr_on_cfg_msg},
    {133, "eSVC_MSG_TYPE_RESET_PASSWORD", sizeof(tSvcResetPasswdMsg), mgmr_on_sys_msg},
    {134, "eSVC_MSG_TYPE_REPORT_AUX_DEV_CFG", sizeof(aux_dev_info_Typedef), mgmr_on_aux_msg},
    {135, "eSVC_MSG_TYPE_SET_5G_MIC_CFG", 0, mgmr_on_cfg_msg},
    {136, "eSVC_MSG_TYPE_SET_THIRD_AUE_DEV_CFG", 0, mgmr_on_cfg_msg},
    {137, "eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP", sizeof(tSvcByteMsg), mgmr_on_aux_msg},
    {138, "eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN", sizeof(tSvcByteMsg), mgmr_on_aux_msg},
    {139, "eSVC_MSG_TYPE_WEB_LOGIN_REQ", 0, mgmr_on_sys_msg},
    {140, "eSVC_MSG_TYPE_MAX", 0, nullptr},
};

namespace {

// Evaluated by the compiler in the static_assert below, so a misplaced row stops the build and
// costs nothing at run time.
constexpr bool table_covers_every_type()
{
    // Runs up to and including eSVC_MSG_TYPE_MAX, because the table has a row for that value too.
    for (unsigned i = 0; i <= eSVC_MSG_TYPE_MAX; ++i) {
        // If rows 19 and 20 changed places, i = 19 would find type 20 and fail. A forgotten row is
        // caught as well: the rows after it move down by one, and the last element is filled with
        // zeros, so its type 0 does not match 140.
        if (g_mgmr_dispatch_table[i].type != i) return false;
    }
    // The array is declared with this size, so the loop above does the real work; this keeps the
    // check valid if the bound is ever left to the initializer.
    return sizeof(g_mgmr_dispatch_table) / sizeof(g_mgmr_dispatch_table[0]) == eSVC_MSG_TYPE_MAX + 1;
}
// The range in the message is plain text and has to be changed by hand when eSVC_MSG_TYPE_MAX
// grows.
static_assert(table_covers_every_type(), "the dispatch table holds entry i for every type i, 0..140");
// Ties the two end rows to the range test in CntCtrlRcvMsgProc, which turns both values away
// before the table is read. A handler placed in either row could never run, so the build refuses
// it.
static_assert(g_mgmr_dispatch_table[eSVC_MSG_TYPE_MIN].handler == nullptr &&
                  g_mgmr_dispatch_table[eSVC_MSG_TYPE_MAX].handler == nullptr,
              "types 0 and 140 are refused");

}  // namespace

// Runs the handler directly on the caller's thread and returns when it is done, so a slow handler
// holds up the caller. The state is published at most once per message here, whatever the handler
// changed.
eMgmrDispatchResult CntCtrlRcvMsgProc(const tSvcMsg* msg)
{
    // Gives the same result as a bad type, but without a log line, since there is no type to
    // print.
    if (msg == nullptr) return eMGMR_DISPATCH_INVALID;
    const unsigned type = msg->msgType;
    // Must come before the table access: type 200 would read past the 141 rows. The two end values
    // are markers and not messages, so 1 to 139 pass.
    if (type <= eSVC_MSG_TYPE_MIN || type >= eSVC_MSG_TYPE_MAX) {
        printf("Central ctrl received invalid msgType:%d \r\n", static_cast<int>(type));
        return eMGMR_DISPATCH_INVALID;
    }
    const tMgmrDispatchEntry& e = g_mgmr_dispatch_table[type];
    // Checked before the call so that a handler can read the fixed part of its payload without
    // testing the length again. With type 55, an empty message stops here and one byte is enough.
    // Extra bytes are accepted, and the handler decides what to do with them.
    if (msg->length < e.minLen) {
        // The name falls back to an empty text because a null pointer must not be printed with %s.
        // Row 69 has no name; its minimum of 0 keeps it from getting here today, but a changed
        // minimum would bring it here.
        PrintErrorLine("Central ctrl msgType:%u %s too short: %u bytes, needs %u\r\n", type,
                       e.name != nullptr ? e.name : "", static_cast<unsigned>(msg->length),
                       static_cast<unsigned>(e.minLen));
        return eMGMR_DISPATCH_SHORT;
    }
    // Not an error: types such as 19 and 20 have a row but no action here, and they end without a
    // log line.
    if (e.handler == nullptr) return eMGMR_DISPATCH_IGNORED;
    // False from the handler means that the message was dealt with and there is nothing to
    // publish. It does not tell the caller whether the action succeeded.
    if (!e.handler(msg)) return eMGMR_DISPATCH_DONE;
    // Called after the handler has returned, so the report contains the state it left behind. It
    // goes through the procs table of the manager, like the messages sent by the authentication
    // code.
    cnt_mgmr().procs.PubDeviceAllStateToServer();
    return eMGMR_DISPATCH_PUBLISHED;
}
