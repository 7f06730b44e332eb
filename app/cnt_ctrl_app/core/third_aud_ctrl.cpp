// External audio equipment: the room's power-on and power-off and the
// channel commands, queued to the external-audio task.
#include "app/cnt_ctrl_app/core/third_aud_ctrl.h"

#include "app/cnt_ctrl_app/devices/third_dev_com.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"

namespace {

void send(uint16_t type, uint8_t dev)
{
    SendMsgToThirdAud(type, &dev, 1);
}

bool dev_enabled(uint8_t dev)
{
    if (dev == eTHIRD_AUD_DEV_ALL) {
        return sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MAIN) != 0 ||
               sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MIC) != 0;
    }
    return sys_get_third_aud_ctrl_enable(dev) != 0;
}

uint16_t channel_msg(uint8_t act)
{
    switch (act) {
    case eTHIRD_AUD_CTRL_MUTE:
        return eTHIRD_AUD_MSG_TYPE_MUTE;
    case eTHIRD_AUD_CTRL_UNMUTE:
        return eTHIRD_AUD_MSG_TYPE_UNMUTE;
    case eTHIRD_AUD_CTRL_VOL_UP:
        return eTHIRD_AUD_MSG_TYPE_VOL_UP;
    default:
        return eTHIRD_AUD_MSG_TYPE_VOL_DOWN;
    }
}

}  // namespace

void ProcCntThirdAudioAction(uint8_t dev, uint8_t act)
{
    if (act > eTHIRD_AUD_CTRL_VOL_DOWN || dev > eTHIRD_AUD_DEV_ALL) return;
    if (!dev_enabled(dev)) return;
    switch (act) {
    case eTHIRD_AUD_CTRL_SYSTEM_PWRON:
        send(eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON, dev);
        send(eTHIRD_AUD_MSG_TYPE_UNMUTE, eTHIRD_AUD_DEV_MAIN);
        send(eTHIRD_AUD_MSG_TYPE_PWRON_VOL, eTHIRD_AUD_DEV_MAIN);
        if (sys_cfg_is_mic_linkage_open() != 0) {
            send(eTHIRD_AUD_MSG_TYPE_UNMUTE, eTHIRD_AUD_DEV_MIC);
            send(eTHIRD_AUD_MSG_TYPE_PWRON_VOL, eTHIRD_AUD_DEV_MIC);
        }
        break;
    case eTHIRD_AUD_CTRL_SYSTEM_PWROFF:
        send(eTHIRD_AUD_MSG_TYPE_MUTE, eTHIRD_AUD_DEV_MAIN);
        send(eTHIRD_AUD_MSG_TYPE_MUTE, eTHIRD_AUD_DEV_MIC);
        send(eTHIRD_AUD_MSG_TYPE_SYSTEM_PWROFF, dev);
        break;
    default:
        if (sys_get_third_audio_state(dev) == eTHIRD_AUD_STAT_OFF) send(eTHIRD_AUD_MSG_TYPE_SYSTEM_PWRON, dev);
        send(channel_msg(act), dev);
        break;
    }
}
