#include "app/cnt_ctrl_app/devices/panel_key_rules.h"

#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_types.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"

namespace {

constexpr uint8_t VOL_LEVEL_LIMIT = 64;

bool on(uint32_t v)
{
    return v != 0;
}

// The next level one step up or down; -1 when it would leave 0..63.
int next_level(uint8_t cur, bool up)
{
    int level = up ? cur + 1 : (cur > 0 ? cur - 1 : 0);
    return level >= VOL_LEVEL_LIMIT ? -1 : level;
}

// Sets a level and tells the external audio device (channel 0 main, 1 mic).
int32_t step_volume(uint16_t type, uint8_t cur, bool up, uint8_t extChannel)
{
    int level = next_level(cur, up);
    if (level < 0) return 0;
    if (key_post_byte(type, static_cast<uint8_t>(level)) != 0) return -1;
    return key_post_byte(up ? eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP : eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, extChannel);
}

}  // namespace

bool key_room_on()
{
    return on(sys_state_get_sys_power());
}

bool key_sys_enabled()
{
    return central_ctrl_get_sys_enable_stat() != 0;
}

int32_t key_post(uint16_t type)
{
    return SendBntMsg(type, nullptr, 0);
}

int32_t key_post_byte(uint16_t type, uint8_t b)
{
    return PostSvcRecord(eMSG_SRC_TYPE_KEY, type, tSvcByteMsg{b});
}

uint16_t key_brdcst_msg()
{
    return sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST ? eSVC_MSG_TYPE_BRDCST_OFF : eSVC_MSG_TYPE_BRDCST_ON;
}

uint16_t key_mute_msg()
{
    return on(sys_state_get_mute()) ? eSVC_MSG_TYPE_AUDIO_MUTE_OFF : eSVC_MSG_TYPE_AUDIO_MUTE_ON;
}

uint16_t key_mic_msg()
{
    return on(sys_state_get_mic_state()) ? eSVC_MSG_TYPE_MIC_SET_OFF : eSVC_MSG_TYPE_MIC_SET_ON;
}

uint32_t key_power_want()
{
    return key_room_on() ? 0 : 1;
}

uint16_t key_prj_msg()
{
    switch (sys_state_get_project_state()) {
    case eCNT_CTRL_PRJ_PWR_STAT_OFF: {
        uint8_t opt = central_ctrl_get_sys_pwr_opt();
        if (on(IsQm74DevType()) && (opt == 1 || opt == 2)) return 0;
        return eSVC_MSG_TYPE_OPEN_PRJ;
    }
    case eCNT_CTRL_PRJ_PWR_STAT_WORKING:
    case eCNT_CTRL_PRJ_PWR_STAT_OPENING:
        return eSVC_MSG_TYPE_CLOSE_PRJ;
    default:
        return 0;
    }
}

uint16_t key_hdbt_prj_msg()
{
    eCntCtrlPrjPwrStat st = sys_state_get_hdbt_project_state();
    if (st == eCNT_CTRL_PRJ_PWR_STAT_CLOSING) return 0;
    return st == eCNT_CTRL_PRJ_PWR_STAT_OFF ? eSVC_MSG_TYPE_OPEN_HDBT_PRJ : eSVC_MSG_TYPE_CLOSE_HDBT_PRJ;
}

uint16_t key_ip_talk_msg()
{
    if (!on(IsCntSupportIpTalk())) return 0;
    cntIpTalkStatus st = sys_state_get_cnt_ip_talk_st();
    if (st == eCNT_IP_TALK_ST_IDLE) return eSVC_MSG_TYPE_IP_TALK_CALL_ON_REQ;
    if (st != eCNT_IP_TALK_ST_LISTENER) return eSVC_MSG_TYPE_IP_TALK_CALL_OFF_REQ;
    return 0;
}

bool key_volume_locked()
{
    if (on(sys_state_is_brd_forced()) && sys_cfg_get_is_force_brd_vol_adj() != 0) return true;
    return sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST && sys_state_get_only_aud_amp_on_flag() == 1;
}

bool key_volume_source_ready(bool noneAllowed)
{
    eAudiotType src = sys_state_get_cur_audio();
    if (src == eAUDIO_TYPE_AUDIO_NONE && !noneAllowed) return false;
    return !(src == eAUDIO_TYPE_AUDIO_BRDCST && sys_state_get_brd_ses_id() == 0);
}

int32_t key_volume_step(bool up)
{
    if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) {
        return key_post_byte(eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, up ? 1 : 0);
    }
    if (GetPanelType() != PANEL_TYPE_WITH_LCD && sys_state_get_mic_state() != 0) {
        return step_volume(eSVC_MSG_TYPE_MIC_VOL_SET, sys_state_get_mic_vol(), up, 0);
    }
    return step_volume(eSVC_MSG_TYPE_AUDIO_VOL_SET, sys_state_get_audio_vol(), up, 0);
}

int32_t key_mic_volume_step(bool up)
{
    return step_volume(eSVC_MSG_TYPE_MIC_VOL_SET, sys_state_get_mic_vol(), up, 1);
}
