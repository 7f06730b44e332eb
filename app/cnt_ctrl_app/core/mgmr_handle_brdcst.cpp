// Dispatch of broadcast messages.
#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/brd_ctrl.h"
#include "app/cnt_ctrl_app/core/mgmr_dispatch.h"
#include "app/cnt_ctrl_app/devices/cnt_audio.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

// Routes broadcast messages to the audio control, digital broadcast and decoder functions, and
// works out volume and gain changes itself. A volume change needs broadcast to be the current
// audio source and a session to be open, while gain needs just the session. Each new value goes
// into the shared system state first, because the call that applies it takes no arguments.
constexpr uint8_t kBrdVolMax = 63;

bool brd_volume_adjustable()
{
    return sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST && sys_state_get_brd_ses_id() != 0;
}

void set_brd_volume(uint8_t vol)
{
    sys_state_set_cur_brd_vol(vol);
    CntCtrlSetCurBrdAudio();
}

bool on_vol_step(const tSvcMsg* msg)
{
    // The length test comes first, so the byte record is read only from a payload that can hold
    // it.
    if (msg->length < sizeof(tSvcByteMsg) || !brd_volume_adjustable()) return false;
    const uint8_t vol = sys_state_get_cur_brd_vol();
    uint8_t next;
    if (SvcMsgRecord<tSvcByteMsg>(msg).value != 0) {
        next = static_cast<uint8_t>(vol + 2);
        // Limits the upward step: 62 gives 64, which becomes 63.
        if (next > kBrdVolMax) next = kBrdVolMax;
    } else {
        // Stepping down stops at 1, so 2 and 1 both give 1, and 0 is raised to 1. Silence is
        // reachable only through on_vol_set.
        next = vol < 3 ? 1 : static_cast<uint8_t>(vol - 2);
    }
    set_brd_volume(next);
    return true;
}

bool on_vol_set(const tSvcMsg* msg)
{
    if (msg->length < sizeof(tSvcByteMsg) || !brd_volume_adjustable()) return false;
    const uint8_t vol = SvcMsgRecord<tSvcByteMsg>(msg).value;
    set_brd_volume(vol > kBrdVolMax ? kBrdVolMax : vol);
    return true;
}

bool on_gain(const tSvcMsg* msg)
{
    if (msg->length < sizeof(tSvcByteMsg) || sys_state_get_brd_ses_id() == 0) return false;
    // The byte is reinterpreted as signed, so 0xFE is stored as -2.
    sys_state_set_brd_gain(static_cast<int8_t>(SvcMsgRecord<tSvcByteMsg>(msg).value));
    CntCtrlSetAudioVolum();
    // False is returned even after the gain was applied.
    return false;
}

}  // namespace

bool mgmr_on_brdcst_msg(const tSvcMsg* msg)
{
    switch (msg->msgType) {
    case eSVC_MSG_TYPE_BRDCST_SIGNAL_DETCTED:
        audio_ctrl_brd_sig_detected();
        return true;
    case eSVC_MSG_TYPE_BRDCST_SIGNAL_LOSS:
        audio_ctrl_brd_sig_lost();
        return true;
    case eSVC_MSG_TYPE_BRDCST_ON:
        // While broadcast is forced, neither ON nor OFF has an effect.
        if (sys_state_is_brd_forced() != eOS_FALSE) return false;
        audio_ctrl_brd_start();
        return true;
    case eSVC_MSG_TYPE_BRDCST_OFF:
        if (sys_state_is_brd_forced() != eOS_FALSE) return false;
        audio_ctrl_brd_stop();
        return true;
    case eSVC_MSG_TYPE_DGT_BRD_START:
        if (sys_cfg_dig_brd_enable() != 1) return false;
        return dgt_brd_ctrl_start(msg);
    case eSVC_MSG_TYPE_DGT_BRD_STOP:
        // Unlike the start, the stop does not depend on the configuration, so it still gets
        // through after digital broadcast was disabled.
        return dgt_brd_ctrl_stop(msg) != 0;
    case eSVC_MSG_TYPE_ADJUST_BRD_GAIN:
        return on_gain(msg);
    case eSVC_MSG_TYPE_BRD_DECODE_STOP:
        return on_decoder_stoped() != 0;
    case eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET:
        return on_vol_step(msg);
    case eSVC_MSG_TYPE_BRD_AUDIO_VOL_DATA_SET:
        return on_vol_set(msg);
    default:
        return false;
    }
}
