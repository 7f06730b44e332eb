// One-second work for the microphone charging stand: keep-alive, the
// missing-microphone alarm, link time-outs and the state debounce.
#include <cstring>

#include "app/cnt_ctrl_app/core/tick_steps.h"
#include "app/cnt_ctrl_app/devices/charge_stub_link.h"
#include "app/cnt_ctrl_app/devices/cnt_devices.h"
#include "app/cnt_ctrl_app/devices/panel_ctrl_cmds.h"
#include "app/cnt_ctrl_app/lan/ip_talk.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"

namespace {

constexpr unsigned MIC_SLOT_NUM = 4;
// Ticks the alarm sound lasts.
constexpr uint32_t MIC_ALARM_SOUND_TICKS = 29;
// A stand or microphone silent for this many ticks is taken as gone.
constexpr uint32_t MIC_LINK_TIMEOUT = 29;

bool is_on(eOsBool v)
{
    return v == eOS_TRUE;
}

uint8_t keep_alive_arg()
{
    bool powerOn = is_on(sys_state_get_sys_power());
    if (is_on(IsQm74DevType())) {
        if (sys_cfg_get_pwr_off_qm74_mic_dis_flag() != 0) return powerOn ? 1 : 0;
        return central_ctrl_get_sys_enable_stat();
    }
    if (central_ctrl_get_sys_enable_stat() == 0) return 0;
    if (is_on(sys_state_get_only_aud_amp_on_flag())) return 1;
    return powerOn ? 1 : 0;
}

void send_alarm_act()
{
    tick_note("CntCtrlSendAlarmActToPanel");
    CntCtrlSendAlarmActToPanel();
}

// The microphone-missing alarm, on while the room is off and a microphone is
// not back in the stand.
void proc_mic_offline_alarm_act_timer(tMgmrTimers& t)
{
    uint8_t stubSt;
    uint8_t charging = 0;
    {
        auto stub = sys_state_get_charge_stub_st();
        stubSt = stub->micStubSt;
        for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) {
            if (stub->micSt[i].micOnlineSt == eMIC_CUR_STATE_CHARGING) ++charging;
        }
    }
    bool armed = is_on(sys_state_get_charge_stub_exist_flag()) && sys_cfg_get_mic_alarm_disable_flag() == 0 &&
                 !is_on(sys_state_get_sys_power()) && stubSt != 0 && !is_on(sys_state_get_only_aud_amp_on_flag()) &&
                 !(is_on(IsQm74DevType()) && central_ctrl_get_sys_enable_stat() != 0);
    if (!armed) {
        t.gCntMicAlarmCnt = 0;
        sys_state_set_mic_alarm_flag(0);
        sys_state_set_mic_alarm_act_flag(0);
        return;
    }
    if (t.gCntMicAlarmProcDelayTime != 0 && --t.gCntMicAlarmProcDelayTime != 0) return;

    if (charging < sys_cfg_get_mic_num()) {
        if (sys_state_get_mic_alarm_flag() == 0) {
            sys_state_set_mic_alarm_flag(1);
            if (sys_state_get_mic_alarm_act_flag() == 0) {
                sys_state_set_mic_alarm_act_flag(1);
                tick_note("ResetMicAlarmFile");
                ResetMicAlarmFile();
                send_alarm_act();
                t.gCntMicAlarmCnt = MIC_ALARM_SOUND_TICKS;
                return;
            }
        }
    } else {
        t.gCntMicAlarmCnt = 0;
        sys_state_set_mic_alarm_flag(0);
        if (sys_state_get_mic_alarm_act_flag() != 0) {
            sys_state_set_mic_alarm_act_flag(0);
            send_alarm_act();
        }
    }
    if (mgmr_countdown(t.gCntMicAlarmCnt) && sys_state_get_mic_alarm_act_flag() != 0) {
        sys_state_set_mic_alarm_act_flag(0);
        send_alarm_act();
    }
}

// Link time-outs of the stand and of its microphones.
void proc_mic_stub_timeouts()
{
    bool stubLost = false;
    MicStInfo cleared[MIC_SLOT_NUM] = {};
    bool slotLost[MIC_SLOT_NUM] = {};
    {
        auto stub = sys_state_get_charge_stub_st();
        uint8_t before = stub->stubTimeoutVal++;
        if (before == MIC_LINK_TIMEOUT) {
            stub->stubTimeoutVal = 0;
            if (stub->micStubSt != 0) {
                stub->micStubSt = 0;
                stub->micStubId = 0;
                stubLost = true;
            }
        }
        for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) {
            MicStInfo& mic = stub->micSt[i];
            uint32_t was = mic.timoutVal++;
            if (was != MIC_LINK_TIMEOUT || mic.micOnlineSt == eMIC_CUR_STATE_OFFLINE) continue;
            uint32_t chargeCnt = mic.micChargeCnt;
            memset(&mic, 0, sizeof mic);
            mic.micOnlineSt = eMIC_CUR_STATE_OFFLINE;
            mic.micChargeCnt = chargeCnt;
            cleared[i] = mic;
            slotLost[i] = true;
        }
    }
    if (stubLost) tick_pub_state(eDEV_ST_REP_TYPE_CHARGE_STUB_ST);
    bool anySlot = false;
    for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) anySlot |= slotLost[i];
    if (!anySlot) return;
    {
        auto filter = sys_state_get_mic_shake_filter_info();
        for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) {
            if (!slotLost[i]) continue;
            filter->micCurSt[i] = cleared[i];
            filter->micOldSt[i] = cleared[i];
        }
    }
    for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) {
        if (slotLost[i]) tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
    }
}

bool mic_state_differs(const MicStInfo& a, const MicStInfo& b)
{
    return a.micId != b.micId || a.micType != b.micType || a.micOnlineSt != b.micOnlineSt ||
           a.micChargeval != b.micChargeval || a.micChargeCnt != b.micChargeCnt;
}

// A microphone state that stays put through its filter time is reported once.
void proc_mic_state_disappear_shake_timer()
{
    bool noted = false;
    {
        auto filter = sys_state_get_mic_shake_filter_info();
        for (unsigned i = 0; i < MIC_SLOT_NUM; ++i) {
            if (filter->micShakeFilterFlag[i] == 0) continue;
            // A filter armed with 0 ends on this tick.
            uint32_t& timer = filter->micShakeFilterTimer[i];
            if (timer != 0) --timer;
            if (timer != 0) continue;
            filter->micShakeFilterFlag[i] = 0;
            if (mic_state_differs(filter->micCurSt[i], filter->micOldSt[i])) noted = true;
            filter->micOldSt[i] = filter->micCurSt[i];
        }
    }
    if (noted) tick_pub_state(eDEV_ST_REP_TYPE_MICPHONE_ST);
}

}  // namespace

void tick_charge_stub_step(tMgmrTimers& t)
{
    uint8_t arg = keep_alive_arg();
    if (mgmr_countdown(t.KEEP_ALIVE_CHARGE_TIMEOUT_NUM)) {
        t.KEEP_ALIVE_CHARGE_TIMEOUT_NUM = MGMR_CHARGE_KEEP_ALIVE_PERIOD;
        tick_note_arg("SendKeepAliveToChargeStub", arg);
        SendKeepAliveToChargeStub(arg);
    }
    proc_mic_offline_alarm_act_timer(t);
    proc_mic_stub_timeouts();
    proc_mic_state_disappear_shake_timer();
}
