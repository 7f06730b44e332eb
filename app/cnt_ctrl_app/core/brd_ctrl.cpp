#include "app/cnt_ctrl_app/core/brd_ctrl.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/multi_media_app/multi_media.h"
#include "lib/sys_services/sys_services.h"

namespace {

struct DgtBrdRequest {
    uint16_t sessionId;
    uint32_t addr;  // network byte order in memory
    uint16_t port;
    uint8_t sessionType;
    uint8_t streamType;
    bool forced;
    char taskName[sizeof(tSvcDgtBrdStartMsg::taskName)];
};

DgtBrdRequest parse_start(const tSvcMsg* msg)
{
    const tSvcDgtBrdStartMsg m = SvcMsgRecord<tSvcDgtBrdStartMsg>(msg);
    DgtBrdRequest r;
    r.sessionId = m.sessionId;
    r.addr = htonl(m.addr);
    r.port = m.port;
    r.sessionType = m.sessionType;
    r.streamType = static_cast<uint8_t>(m.streamType & 0x7F);
    r.forced = (m.streamType & 0x80) != 0;
    memcpy(r.taskName, m.taskName, sizeof r.taskName);
    return r;
}

void led(int l, uint8_t v)
{
    cnt_mgmr().procs.CntCtrlSetLed(l, v);
}

bool room_on()
{
    return sys_state_get_sys_power() != eOS_FALSE;
}

bool audio_is_brdcst()
{
    return sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST;
}

bool hdbt_projector_configured()
{
    auto g = sys_cfg_get_hdbt_cfg();
    return g && g->projector_type[0] != 0;
}

// A video broadcast forces the projectors on: the projector procedures open
// them from the OFF state.
void force_projectors_on()
{
    tMgmrTimers& t = cnt_mgmr().timers;
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    led(LED_PRJ_PWR, 0);
    t.PrjClosingTimer = 0;
    t.PrjLampTimer = 0;
    printf("vedio brd force open prj1 !\r");
    if (!hdbt_projector_configured()) return;
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    led(LED_HDBASE_PRJ, 0);
    t.HdbtPrjCloseTimer = 0;
    t.HdbtPrjLampTimer = 0;
    printf("vedio brd force open prj2 !\r");
}

void clear_session_address()
{
    auto ses = sys_state_get_dgt_brd();
    ses->sessionId = 0;
    ses->addr = 0;
    ses->port = 0;
}

}  // namespace

int start_decoder()
{
    brd_ses_desc ses;
    {
        auto g = sys_state_get_dgt_brd();
        if (g->Decoder_Run != eOS_FALSE) return 0;
        ses = *g;
    }
    auto* req = static_cast<tBrdReceiverMsg*>(calloc(1, sizeof(tBrdReceiverMsg)));
    if (req != nullptr) {
        req->msgSrc = 0;
        req->msgType = eSVC_MSG_TYPE_START_DECOER;
        req->addr = ses.addr;
        req->port = ses.port;
        req->SesID = ses.sessionId;
        req->SessionType = ses.SessionType;
        req->StreamType = ses.StreamType;
        memcpy(req->taskName, ses.taskName, sizeof req->taskName);
        if (SendMsgToBrdReceiver(req) == 0) {
            auto g = sys_state_get_dgt_brd();
            g->Decoder_Run = eOS_TRUE;
            g->Decoder_Started = eOS_TRUE;
            return 1;
        }
        PrintErrorLine("Send msg fail!\r");
        free(req);
    }
    clear_session_address();
    sys_state_set_brd_gain(BRD_GAIN_RESET);
    audio_ctrl_dgt_brd_sig_lost();
    return 0;
}

bool dgt_brd_ctrl_start(const tSvcMsg* msg)
{
    if (msg->length < sizeof(tSvcDgtBrdStartMsg)) return false;
    const DgtBrdRequest r = parse_start(msg);
    if (r.addr == 0 || r.addr == 0xFFFFFFFFu || r.port == 0 || r.sessionId == 0) return false;
    if (r.sessionId == sys_state_get_brd_ses_id()) return false;

    const bool prevVideo = sys_get_video_brd_state() != eOS_FALSE;
    {
        auto ses = sys_state_get_dgt_brd();
        ses->sessionId = r.sessionId;
        ses->addr = r.addr;
        ses->port = r.port;
        ses->SessionType = r.sessionType;
        ses->StreamType = r.streamType;
        ses->isBrdForced = r.forced ? eOS_TRUE : eOS_FALSE;
        memcpy(ses->taskName, r.taskName, sizeof ses->taskName);
        ses->Decoder_Started = eOS_FALSE;
    }

    bool started = false;
    if (start_decoder() == 1) {
        brd_take_audio();
        started = true;
    }
    sys_state_set_cur_brd_vol(static_cast<uint8_t>(sys_Cfg_get_brd_vol()));

    const bool video = (r.streamType & 0x02) != 0;
    if (video && audio_is_brdcst() && !prevVideo) {
        proj_ctrl_set_input(ePRJ_INPUT_TYPE_VEDIO);
        if (sys_cfg_get_brd_force_prj_on_flag() != 0) force_projectors_on();
    } else if (prevVideo) {
        if (room_on()) {
            proj_ctrl_force_def_input(static_cast<int>(sys_state_get_def_av()));
        } else {
            proj_ctrl_set_input(ePRJ_INPUT_TYPE_NONE);
        }
    }
    if (sys_cfg_get_aud_brd_switch_en_flag() != 0) {
        ResetAudSwitchTimeCnt();
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_CNT);
    }
    return started;
}

int dgt_brd_ctrl_stop(const tSvcMsg* msg)
{
    if (msg->length < sizeof(tSvcDgtBrdStopMsg)) return 0;
    const uint16_t sessionId = SvcMsgRecord<tSvcDgtBrdStopMsg>(msg).sessionId;
    if (sessionId == 0 || sessionId != sys_state_get_brd_ses_id()) return 0;

    if (sys_get_video_brd_state() != eOS_FALSE) {
        const int def = static_cast<int>(sys_state_get_def_av());
        if (room_on()) {
            proj_ctrl_force_def_input(def);
            brd_sec_disp_to_default(def);
        } else {
            proj_ctrl_set_input(ePRJ_INPUT_TYPE_NONE);
        }
    }
    auto ses = sys_state_get_dgt_brd();
    ses->StreamType = 0;
    ses->SessionType = 0;
    ses->isBrdForced = eOS_FALSE;
    ses->addr = 0;
    ses->port = 0;
    ses->sessionId = 0;
    return 0;
}

int on_decoder_stoped()
{
    bool restart;
    {
        auto ses = sys_state_get_dgt_brd();
        ses->Decoder_Run = eOS_FALSE;
        restart = ses->sessionId != 0 && ses->Decoder_Started == eOS_FALSE;
    }
    if (restart) return start_decoder();
    sys_state_set_brd_gain(BRD_GAIN_RESET);
    printf("prepare to stop dgt_brd\n");
    audio_ctrl_dgt_brd_sig_lost();
    if (sys_cfg_get_aud_brd_switch_en_flag() != 0 && !audio_is_brdcst() && !room_on()) {
        aud_brd_chn_switch(eAUD_BRD_CHN_TYPE_ANG_BRD);
    }
    return 1;
}
