// The audio state of the room, read from the settings and the runtime state,
// and the HDMI audio decision.
#include <cstring>

#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/state_disp_port.h"
#include "app/cnt_ctrl_app/store/state_mgmr_values.h"
#include "app/cnt_ctrl_app/store/state_record.h"

namespace {

uint8_t u8(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

eOsBool flag(int v)
{
    return v != 0 ? eOS_TRUE : eOS_FALSE;
}

struct PortInfo {
    bool connected;
    bool validEdid;
    uint8_t edid[256];
};

void read_port(uint8_t port, PortInfo* info)
{
    memset(info, 0, sizeof *info);
    auto st = sys_state_get_cnt_hdmi_hpd_st(port);
    if (!st) return;
    info->connected = st->dispPortSt != 0;
    info->validEdid = st->validEdidB != 0;
    memcpy(info->edid, st->edid, sizeof info->edid);
}

// The basic-audio bit of the first extension block, when there is one.
eOsBool edid_has_audio(const uint8_t* edid)
{
    return (edid[126] != 0 && (edid[131] & 0x40) != 0) ? eOS_TRUE : eOS_FALSE;
}

}  // namespace

eOsBool DevNeedUseHdmiAudio(int src)
{
    eCntArchType arch = GetCntArchType();
    eOsBool setting = flag(sys_cfg_get_hdmi_audio_flag());
    bool hpd = GetCntHdmiHpdSt() == eOS_TRUE;
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC || (arch == CNT_ARCH_TYPE_NEW_V30_VTX && !hpd)) return setting;
    if (arch != CNT_ARCH_TYPE_ALL_IN_PC_V20 && arch != CNT_ARCH_TYPE_NEW_V30_VTX) return eOS_FALSE;
    if (sys_cfg_get_cnt_embedid_cfg() != 0) return setting;
    PortInfo port;
    const uint8_t order[2] = {eCNT_DISP_PORT_TYPE_HDBT, eCNT_DISP_PORT_TYPE_PRJ};
    for (uint8_t p : order) {
        read_port(p, &port);
        if (!port.connected) continue;
        return port.validEdid ? edid_has_audio(port.edid) : setting;
    }
    if (arch == CNT_ARCH_TYPE_NEW_V30_VTX && src == CntGetSecDispCurInput()) {
        read_port(eCNT_DISP_PORT_TYPE_MON_LCD, &port);
        if (port.validEdid) return edid_has_audio(port.edid);
    }
    return setting;
}

void CntAudioReadState(tAudioCtrlState* st)
{
    memset(st, 0, sizeof *st);
    st->arch = GetCntArchType();
    st->qm74 = IsQm74DevType();
    st->sfp = IsCntSupportSfpPort();
    st->audioAmp = u8(sys_Cfg_get_audio_amp());
    st->audioBass = u8(sys_Cfg_get_audio_bass());
    st->audioTreble = u8(sys_Cfg_get_audio_treble());
    st->micAmp = u8(sys_Cfg_get_mic_amp());
    st->micBass = u8(sys_Cfg_get_mic_bass());
    st->micTreble = u8(sys_Cfg_get_mic_treble());
    st->dftAudioVol = u8(sys_cfg_get_dft_audio_vol());
    st->micVoiceLimit = u8(sys_cfg_get_mic_voice_limit_value());
    st->ampType = u8(sys_cfg_get_amp_type());
    st->wireless5gMic = flag(sys_cfg_get_wireless_5G_mic_enable_flag());
    st->embeddedEdid = flag(sys_cfg_get_cnt_embedid_cfg());
    st->qm74PwrOffMicDis = flag(sys_cfg_get_pwr_off_qm74_mic_dis_flag());
    st->curAudio = static_cast<int>(sys_state_get_cur_audio());
    st->audioVol = sys_state_get_audio_vol();
    st->micVol = sys_state_get_mic_vol();
    st->micOn = sys_state_get_mic_state();
    st->mute = sys_state_get_mute();
    st->brdVol = sys_state_get_cur_brd_vol();
    st->brdGain = sys_state_get_brd_gain();
    st->brdSesId = sys_state_get_brd_ses_id();
    st->onlyAmp = sys_state_get_only_aud_amp_on_flag();
    st->micOpenDelay = GetMicOpenDelayFlag();
    st->extAudio = sys_state_get_ext_audio_state();
    st->angPcAudio = sys_state_get_ang_pc_audio_state();
    for (int src = 1; src <= 3; ++src) st->hdmiAudio[src] = DevNeedUseHdmiAudio(src);
}
