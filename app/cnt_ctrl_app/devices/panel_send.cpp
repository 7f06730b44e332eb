// Room description (0x01), panel settings (0x38) and the configuration push.
#include "app/cnt_ctrl_app/devices/panel_send.h"

#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/panel_tx_brd.h"
#include "app/cnt_ctrl_app/devices/panel_tx_common.h"
#include "app/cnt_ctrl_app/devices/panel_tx_misc.h"
#include "app/cnt_ctrl_app/devices/panel_tx_rf.h"
#include "app/cnt_ctrl_app/devices/telnet_client.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/state_identity.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr size_t kDescLen = 32;
constexpr size_t kDevIdLen = 10;
constexpr size_t kAdvCfgLen = 35;

uint8_t low8(int v)
{
    return static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

void CntCtrlSetPanelCfg()
{
    if (!panel_tx_new_protocol()) return;
    uint8_t payload[2 + kDescLen] = {kDescLen + 1, 0x01};
    {
        auto desc = sys_cfg_get_dev_desc();
        // The first 32 bytes of the location, whole characters only.
        if (desc.get() != nullptr) memcpy(payload + 2, desc.get(), GbTextWholeLen(desc.get(), kDescLen));
    }
    if (payload[2] == 0) {
        memset(payload + 2, 0, kDescLen);
        const char* id = central_ctrl_get_dev_id();
        if (id != nullptr) memcpy(payload + 2, id, strnlen(id, kDevIdLen));
    }
    panel_tx_send(payload, sizeof payload);
}

void CntCtrlBuildPanelAdvCfg(uint8_t data[35])
{
    memset(data, 0, kAdvCfgLen);
    data[0] = low8(sys_cfg_get_vx62_lcd_delay());
    data[1] = low8(sys_cfg_get_vx62_prj_ctrl());
    data[2] = low8(sys_cfg_get_embeded_rec_dev_flag());
    data[3] = low8(sys_cfg_get_main_disp_info());
    data[4] = low8(sys_cfg_get_sec_disp_info());
    data[5] = low8(sys_cfg_get_language_switch_disable_flag());
    data[6] = low8(sys_cfg_get_sys_pwr_off_lock_time());
    {
        auto phone = sys_cfg_get_phone_number();
        if (phone.get() != nullptr) memcpy(data + 7, phone.get(), 16);
    }
    const uint32_t rfDis = sys_cfg_get_vx62_rf_32_channel_disable_flag();
    data[23] = static_cast<uint8_t>(rfDis >> 8);
    data[24] = static_cast<uint8_t>(rfDis);
    data[25] = low8(sys_cfg_get_pwr_off_rf_device_dis_flag());
    uint8_t stat;
    {
        auto cfg = sys_cfg_get_sys_cfg();
        stat = cfg->system_cfg;
    }
    if (IsDevOnLine() != eOS_TRUE && sys_cfg_get_sys_offline_panel_power_on_disble() == 0) stat &= 0x0F;
    data[26] = stat;
    data[27] = low8(sys_cfg_get_class_type());
    data[28] = low8(sys_cfg_get_panel_beep_enable_flag());
    data[29] = low8(sys_cfg_get_user_feedback_enable_flag());
    data[30] = static_cast<uint8_t>(rfDis >> 24);
    data[31] = static_cast<uint8_t>(rfDis >> 16);
    data[32] = low8(sys_cfg_get_sys_pwr_on_lock_time());
    data[33] = sys_get_third_aud_ctrl_enable(0);
    data[34] = sys_get_third_aud_ctrl_enable(1);
}

void CntCtrlSendPanelAdvCfgToToPanel()
{
    if (!panel_tx_lcd()) return;
    uint8_t payload[2 + kAdvCfgLen] = {kAdvCfgLen + 1, 0x38};
    CntCtrlBuildPanelAdvCfg(payload + 2);
    panel_tx_send(payload, sizeof payload);
}

void DevPanelConfigSetting()
{
    CntCtrlSetPanelCfg();
    CntCtrlSendPanelAdvCfgToToPanel();
    CntCtrlSendCntLocalInfoCmd();
    CntCtrlSendEvnParaToPanel();
    CntCtrlSendOrigRfDevCtrl();
    CntCtrlSendPanelRfDevCtrl();
    CntCtrlSendRfDevNameMapConfig();
    CntCtrlSendAirModeNameMapConfig();
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MAIN, sys_state_get_audio_vol());
    CntCtrlSendAudInfoToPanel(CNT_AUD_TYPE_MIC, sys_state_get_mic_vol());
    CntCtrlSendBrdInfoToPanel();
    CntCtrlSendDspCfgToPanel();
    CntCtrlSendQrcodeToToPanel();
    CntCtrlSendIpTalkCmdToPanel(static_cast<uint8_t>(sys_state_get_cnt_ip_talk_st()));
    if (GetPanelType() == PANEL_TYPE_REACH) SendReachRecLedToPanel();
    CntCtrlSendPrjTypeToToPanel();
    CntCtrlSendAlarmActToPanel();
    CntCtrlSetLedState();
    if (sys_state_get_class_over_alarm_flag() != 0 && sys_state_get_sys_power() == eOS_TRUE) {
        CntCtrlSendClassOverTipsTimeToPanel(GetClassOverTipsTime());
    }
}
