// Callbacks of the key timer: they run on the timer task and only post.
#include "app/cnt_ctrl_app/devices/panel_key_rules.h"
#include "app/cnt_ctrl_app/devices/panel_keys.h"
#include "app/cnt_ctrl_app/devices/panel_keys_internal.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "lib/sys_services/sys_services.h"

namespace {

uint32_t arg_of(void* arg)
{
    return arg != nullptr ? static_cast<std::atomic<uint32_t>*>(arg)->load() : 0;
}

}  // namespace

int32_t PowerCtrlTimerProc(void* arg)
{
    uint32_t want = arg_of(arg);
    if (want != key_power_want()) return 0;
    WriteFlaggedEventLine(want == 1 ? "[Sys Pwron Events]: panel send, key_val:3."
                                    : "[Sys Pwroff Events]: panel send, key_val:3.");
    return key_post(want == 1 ? eSVC_MSG_TYPE_PWR_ON : eSVC_MSG_TYPE_PWR_OFF);
}

int32_t PrjPowerCtrlTimerProc(void* arg)
{
    return key_post(static_cast<uint16_t>(arg_of(arg)));
}

int32_t PcCtrlTimerProc(void* arg)
{
    uint8_t cmd = static_cast<uint8_t>(arg_of(arg));
    pcPwrLongPressOk = true;
    WriteFlaggedEventLine("[PC Ctrl Events] in %s: panel send PC pwr action cmd: %d", "PcCtrlTimerProc", cmd);
    return sendPcCtrlMsgToMgmt(cmd);
}

int32_t CntBeforeAndAfterClasstimerProc(void* arg)
{
    bool pwrOn = arg_of(arg) == 1;
    WriteFlaggedEventLine(pwrOn ? "[Sys Pwron Events]: panel send, key_val:53."
                                : "[Sys Pwroff Events]: panel send, key_val:53.");
    return key_post(pwrOn ? eSVC_MSG_TYPE_PWR_ON : eSVC_MSG_TYPE_PWR_OFF);
}

int32_t VolCtrlTimerProc(void* arg)
{
    return key_volume_step(arg_of(arg) == 1);
}

int32_t MicVolCtrlTimerProc(void* arg)
{
    return key_mic_volume_step(arg_of(arg) == 1);
}
