// Callbacks of the key timer: they run on the timer task and only post.
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_keys_internal.h"
#include "app/cnt_ctrl_app/devices/panel_link.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

constexpr uint8_t VOL_LEVEL_LIMIT = 64;

uint32_t arg_of(void* arg)
{
    return arg != nullptr ? static_cast<std::atomic<uint32_t>*>(arg)->load() : 0;
}

bool log_on()
{
    return sys_cfg_get_sys_log_enable_flag() != 0;
}

int32_t post(uint16_t type)
{
    return SendBntMsg(type, nullptr, 0);
}

int32_t post_byte(uint16_t type, uint8_t b)
{
    return SendBntMsg(type, &b, 1);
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
    if (post_byte(type, static_cast<uint8_t>(level)) != 0) return -1;
    return post_byte(up ? eSVC_MSG_TYPE_THIRD_AUDIO_VOL_UP : eSVC_MSG_TYPE_THIRD_AUDIO_VOL_DOWN, extChannel);
}

}  // namespace

int32_t PowerCtrlTimerProc(void* arg)
{
    uint32_t want = arg_of(arg);
    if (want == (sys_state_get_sys_power() != 0 ? 1u : 0u)) return 0;
    if (log_on()) {
        WriteStringInfoToSysLogFile(want == 1 ? "[Sys Pwron Events]: panel send, key_val:3."
                                              : "[Sys Pwroff Events]: panel send, key_val:3.");
    }
    return post(want == 1 ? eSVC_MSG_TYPE_PWR_ON : eSVC_MSG_TYPE_PWR_OFF);
}

int32_t PrjPowerCtrlTimerProc(void* arg)
{
    return post(static_cast<uint16_t>(arg_of(arg)));
}

int32_t PcCtrlTimerProc(void* arg)
{
    uint8_t cmd = static_cast<uint8_t>(arg_of(arg));
    pcPwrLongPressOk = true;
    if (log_on()) {
        WriteStringInfoToSysLogFile("[PC Ctrl Events] in %s: panel send PC pwr action cmd: %d", "PcCtrlTimerProc", cmd);
    }
    return sendPcCtrlMsgToMgmt(cmd);
}

int32_t CntBeforeAndAfterClasstimerProc(void* arg)
{
    bool pwrOn = arg_of(arg) == 1;
    if (log_on()) {
        WriteStringInfoToSysLogFile(pwrOn ? "[Sys Pwron Events]: panel send, key_val:53."
                                          : "[Sys Pwroff Events]: panel send, key_val:53.");
    }
    return post(pwrOn ? eSVC_MSG_TYPE_PWR_ON : eSVC_MSG_TYPE_PWR_OFF);
}

int32_t VolCtrlTimerProc(void* arg)
{
    uint32_t up = arg_of(arg);
    if (sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) {
        return post_byte(eSVC_MSG_TYPE_BRD_AUDIO_VOL_STEP_SET, static_cast<uint8_t>(up));
    }
    if (GetPanelType() != PANEL_TYPE_WITH_LCD && sys_state_get_mic_state() != 0) {
        return step_volume(eSVC_MSG_TYPE_MIC_VOL_SET, sys_state_get_mic_vol(), up == 1, 0);
    }
    return step_volume(eSVC_MSG_TYPE_AUDIO_VOL_SET, sys_state_get_audio_vol(), up == 1, 0);
}

int32_t MicVolCtrlTimerProc(void* arg)
{
    return step_volume(eSVC_MSG_TYPE_MIC_VOL_SET, sys_state_get_mic_vol(), arg_of(arg) == 1, 1);
}
