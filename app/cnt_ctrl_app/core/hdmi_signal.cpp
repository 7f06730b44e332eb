// HDMI signal checks of each tick and the automatic source switch.
#include <cstring>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/server/publishers.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"

namespace {

constexpr int kClassMultiScreen = 1;
// A source without signal is woken every this many ticks.
constexpr uint32_t kWakeEvery = 5;

bool power_on()
{
    return sys_state_get_sys_power() == eOS_TRUE;
}

// Signal of ports 0..3; false when a read failed.
bool read_signals(const int* ports, int n, int sig[4])
{
    for (int i = 0; i < n; ++i) {
        int s = 0;
        if (GetEp9442HdmiRxPortStatus(ports[i], &s) != 0) return false;
        sig[ports[i]] = s != 0 ? 1 : 0;
    }
    return true;
}

// Counts a tick without signal; true on every fifth.
bool count_to_wake(uint32_t& cnt)
{
    ++cnt;
    return cnt % kWakeEvery == 0;
}

// The built-in PC keeps its monitor on the PC; its port is woken when silent.
void keep_pc_monitor(const int sig[4])
{
    all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_HDMI);
    if (sig[1] == 0) Ep9442EnablePortPower(1);
}

void all_in_pc_on_pc(const int sig[4], uint32_t& cnt)
{
    tVideoRouteSt& v = cnt_mgmr().video;
    if (AllinPcIsOpen() != eOS_TRUE) return;
    if (sig[1] != 0) {
        Ep9442PriHdmiInputSelect(1);
        all_in_one_pc_mon_ctrl_set_input(eHDMI_INPUT_TYPE_PC_HDMI);
        v.PcSignalIsActive = eOS_TRUE;
        cnt = 0;
        return;
    }
    keep_pc_monitor(sig);
    tMgmrTimers& t = cnt_mgmr().timers;
    if (t.VideoChSwitchTimer != 0 || !count_to_wake(cnt)) return;
    t.VideoChSwitchTimer = 1;
    v.PcSignalIsActive = eOS_FALSE;
    cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_PC, 0);
}

void all_in_pc_on_laptop(const int sig[4], bool v20, uint32_t& cnt)
{
    tVideoRouteSt& v = cnt_mgmr().video;
    if (AllinPcIsOpen() == eOS_TRUE) keep_pc_monitor(sig);
    if (sig[2] == 0) Ep9442EnablePortPower(2);
    if (v20 && sig[0] == 0) Ep9442EnablePortPower(0);
    if (!v20) return;
    if (sig[2] != 0) {
        cnt = 0;
        if (v.useWifiDispPortB == eOS_TRUE) {
            Ep9442PriHdmiInputSelect(2);
            v.useWifiDispPortB = eOS_FALSE;
        }
    } else if (sig[0] != 0) {
        cnt = 0;
        if (v.useWifiDispPortB != eOS_TRUE) {
            Ep9442PriHdmiInputSelect(0);
            v.useWifiDispPortB = eOS_TRUE;
        }
    } else {
        tMgmrTimers& t = cnt_mgmr().timers;
        if (t.VideoChSwitchTimer != 0 || !count_to_wake(cnt)) return;
        t.VideoChSwitchTimer = 1;
        cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_LAPTOP, 0);
        cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_VDP, 0);
    }
}

void disable_ports_with_signal(const int* ports, int n, const int sig[4])
{
    for (int i = 0; i < n; ++i) {
        if (sig[ports[i]] != 0) Ep9442DisablePortPower(ports[i]);
    }
}

void adopt_marked(tCntHdmiSt& h)
{
    if (h.pcHdmiStChanged == eOS_TRUE) {
        h.curPcHdmiSt = h.newPcHdmiSt;
        h.pcHdmiStChanged = eOS_FALSE;
        h.pcStCnt = 0;
    }
    if (h.laptopHdmiStChanged == eOS_TRUE) {
        h.curLaptopHdmiSt = h.newLaptopHdmiSt;
        h.laptopHdmiStChanged = eOS_FALSE;
        h.lpStCnt = 0;
    }
    if (h.vdpHdmiStChanged == eOS_TRUE) {
        h.curVdpHdmiSt = h.newVdpHdmiSt;
        h.vdpHdmiStChanged = eOS_FALSE;
        h.vdpStCnt = 0;
    }
}

// A difference from the adopted state counts once it is seen on two ticks.
void count_change(eOsBool cur, eOsBool now, uint8_t& cnt, eOsBool& changed)
{
    if (now == cur) return;
    const uint8_t before = cnt;
    cnt = static_cast<uint8_t>(cnt + 1);
    if (before >= 1 && before <= 254) changed = eOS_TRUE;
}

void update_cur_hdmi_states_proc(tCntHdmiSt& h, const int sig[4])
{
    const eCntArchType a = GetCntArchType();
    h.newPcHdmiSt = sig[1] != 0 ? eOS_TRUE : eOS_FALSE;
    h.newVdpHdmiSt = eOS_FALSE;
    if (a == CNT_ARCH_TYPE_ALL_IN_PC) {
        h.newLaptopHdmiSt = sig[2] != 0 ? eOS_TRUE : eOS_FALSE;
    } else if (a == CNT_ARCH_TYPE_ALL_IN_PC_V20) {
        h.newLaptopHdmiSt = sig[2] != 0 || sig[0] != 0 ? eOS_TRUE : eOS_FALSE;
    } else {
        h.newLaptopHdmiSt = sig[0] != 0 ? eOS_TRUE : eOS_FALSE;
        if (IsCntSupportSfpPort() == eOS_TRUE) h.newVdpHdmiSt = sig[2] != 0 ? eOS_TRUE : eOS_FALSE;
    }
}

eOsBool new_state_of(const tCntHdmiSt& h, int input)
{
    switch (input) {
    case ePRJ_INPUT_TYPE_PC:
        return h.newPcHdmiSt;
    case ePRJ_INPUT_TYPE_LAPTOP:
        return h.newLaptopHdmiSt;
    case ePRJ_INPUT_TYPE_VDP:
        return h.newVdpHdmiSt;
    default:
        return eOS_FALSE;
    }
}

eOsBool changed_of(const tCntHdmiSt& h, int input)
{
    switch (input) {
    case ePRJ_INPUT_TYPE_PC:
        return h.pcHdmiStChanged;
    case ePRJ_INPUT_TYPE_LAPTOP:
        return h.laptopHdmiStChanged;
    case ePRJ_INPUT_TYPE_VDP:
        return h.vdpHdmiStChanged;
    default:
        return eOS_FALSE;
    }
}

// The source to switch to, or NONE.
int get_cur_available_switch_signal_chnl(const tCntHdmiSt& h)
{
    const int cur = sys_state_get_cur_proj();
    const int shown = cur == ePRJ_INPUT_TYPE_VEDIO ? static_cast<int>(sys_state_get_def_av()) : cur;
    static const int kOrder[3] = {ePRJ_INPUT_TYPE_LAPTOP, ePRJ_INPUT_TYPE_VDP, ePRJ_INPUT_TYPE_PC};
    for (int in : kOrder) {
        if (changed_of(h, in) == eOS_TRUE && new_state_of(h, in) == eOS_TRUE) {
            sys_state_set_last_proj(static_cast<ePrjInputType>(cur));
            return in;
        }
    }
    if (changed_of(h, shown) != eOS_TRUE || new_state_of(h, shown) == eOS_TRUE) return ePRJ_INPUT_TYPE_NONE;
    const int last = sys_state_get_last_proj();
    if (last >= static_cast<int>(ePRJ_INPUT_TYPE_PC) && last <= static_cast<int>(ePRJ_INPUT_TYPE_VDP) &&
        new_state_of(h, last) == eOS_TRUE)
        return last;
    for (int in : kOrder) {
        if (new_state_of(h, in) == eOS_TRUE) return in;
    }
    return ePRJ_INPUT_TYPE_NONE;
}

}  // namespace

void all_in_one_pc_hdmi_signal_detect()
{
    const bool v20 = GetCntArchType() == CNT_ARCH_TYPE_ALL_IN_PC_V20;
    static const int kPorts[4] = {1, 2, 3, 0};
    int sig[4] = {};
    if (!read_signals(kPorts, v20 ? 4 : 3, sig)) return;
    tVideoRouteSt& v = cnt_mgmr().video;
    v.PcSignalIsActive = sig[1] != 0 ? eOS_TRUE : eOS_FALSE;
    switch (sys_state_get_cur_proj()) {
    case ePRJ_INPUT_TYPE_PC:
        all_in_pc_on_pc(sig, v.allInPcHdpCnt);
        break;
    case ePRJ_INPUT_TYPE_NONE:
        v.allInPcHdpCnt = 0;
        disable_ports_with_signal(kPorts, v20 ? 4 : 3, sig);
        break;
    case ePRJ_INPUT_TYPE_LAPTOP:
        all_in_pc_on_laptop(sig, v20, v.allInPcHdpCnt);
        break;
    case ePRJ_INPUT_TYPE_VEDIO:
        v.allInPcHdpCnt = 0;
        if (AllinPcIsOpen() == eOS_TRUE) keep_pc_monitor(sig);
        if (sig[3] == 0) Ep9442EnablePortPower(3);
        break;
    default:
        break;
    }
}

void cnt_v3_main_board_hdmi_signal_detect()
{
    static const int kPorts[4] = {1, 0, 2, 3};
    int sig[4] = {};
    if (!read_signals(kPorts, 4, sig)) return;
    tVideoRouteSt& v = cnt_mgmr().video;
    tMgmrTimers& t = cnt_mgmr().timers;
    uint32_t& cnt = v.mainBoardHdpCnt;
    v.PcSignalIsActive = sig[1] != 0 ? eOS_TRUE : eOS_FALSE;
    if (sig[1] == 0 && power_on() && AllinPcIsOpen() == eOS_TRUE) Ep9442EnablePortPower(1);
    if (power_on()) {
        const int mon = sys_state_get_cur_cnt_mon();
        const int port = mon == ePRJ_INPUT_TYPE_VDP      ? 2
                         : mon == ePRJ_INPUT_TYPE_PC     ? 1
                         : mon == ePRJ_INPUT_TYPE_LAPTOP ? 0
                                                         : -1;
        if (port >= 0 && sig[port] == 0) Ep9442EnablePortPower(port);
    }
    switch (sys_state_get_cur_proj()) {
    case ePRJ_INPUT_TYPE_PC:
        if (sig[1] != 0) {
            cnt = 0;
            break;
        }
        Ep9442EnablePortPower(1);
        if (t.VideoChSwitchTimer != 0 || t.AllInPcPwrOnChkTimer != 0) {
            cnt = 0;
        } else if (count_to_wake(cnt)) {
            t.VideoChSwitchTimer = 1;
            v.PcSignalIsActive = eOS_FALSE;
            cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_PC, 0);
        }
        break;
    case ePRJ_INPUT_TYPE_LAPTOP:
        if (sig[0] != 0) {
            cnt = 0;
            break;
        }
        Ep9442EnablePortPower(0);
        if (t.VideoChSwitchTimer == 0 && count_to_wake(cnt)) {
            t.VideoChSwitchTimer = 1;
            cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_LAPTOP, 0);
        }
        break;
    case ePRJ_INPUT_TYPE_VDP:
        if (sig[2] != 0) {
            cnt = 0;
            break;
        }
        Ep9442EnablePortPower(2);
        if (t.VideoChSwitchTimer == 0 && IsCntSupportSfpPort() == eOS_TRUE && count_to_wake(cnt)) {
            t.VideoChSwitchTimer = 1;
            cnt_set_hdmi_hpd_st(ePRJ_INPUT_TYPE_VDP, 0);
        }
        break;
    case ePRJ_INPUT_TYPE_VEDIO:
        cnt = 0;
        if (sig[3] == 0) Ep9442EnablePortPower(3);
        break;
    case ePRJ_INPUT_TYPE_NONE:
        cnt = 0;
        disable_ports_with_signal(kPorts, 4, sig);
        break;
    default:
        break;
    }
}

void cnt_hdmi_signal_auto_detect_proc()
{
    if (!is_hdmi_switch_board()) return;
    tCntHdmiSt& h = cnt_mgmr().video.gCntHdmiSt;
    if (h.lockTime != 0) --h.lockTime;
    if (h.pwrLockTime != 0) --h.pwrLockTime;
    if (sys_cfg_get_auto_chnnl_switch_en_flag() == 0) {
        h = tCntHdmiSt{};
        return;
    }
    if (sys_state_get_cur_proj() == ePRJ_INPUT_TYPE_NONE) {
        h = tCntHdmiSt{};
        if (power_on()) {
            for (int port : {1, 2, 0, 3}) Ep9442EnablePortPower(port);
        }
    }
    static const int kPorts[3] = {1, 0, 2};
    int sig[4] = {};
    if (!read_signals(kPorts, 3, sig)) return;
    update_cur_hdmi_states_proc(h, sig);
    count_change(h.curLaptopHdmiSt, h.newLaptopHdmiSt, h.lpStCnt, h.laptopHdmiStChanged);
    count_change(h.curVdpHdmiSt, h.newVdpHdmiSt, h.vdpStCnt, h.vdpHdmiStChanged);
    count_change(h.curPcHdmiSt, h.newPcHdmiSt, h.pcStCnt, h.pcHdmiStChanged);
    if (h.pwrLockTime != 0) {
        adopt_marked(h);
        return;
    }
    if (h.pcHdmiStChanged != eOS_TRUE && h.laptopHdmiStChanged != eOS_TRUE && h.vdpHdmiStChanged != eOS_TRUE) return;
    const int to = get_cur_available_switch_signal_chnl(h);
    if (to != ePRJ_INPUT_TYPE_NONE) hdmi_auto_detect_switch_chnl(to);
    adopt_marked(h);
}

void hdmi_auto_detect_switch_chnl(int inputType)
{
    tCntHdmiSt& h = cnt_mgmr().video.gCntHdmiSt;
    if (sys_state_get_cur_proj() == ePRJ_INPUT_TYPE_VEDIO) {
        sys_state_set_def_av(static_cast<eAvSrcType>(inputType));
    } else if (inputType != static_cast<int>(sys_state_get_cur_proj()) && h.lockTime == 0) {
        proj_ctrl_set_input(inputType);
        if (sys_state_get_multi_sceen_class_same_disp_flag() == eOS_TRUE ||
            (sys_cfg_get_class_type() != kClassMultiScreen && sys_cfg_get_same_disp_switch_en_flag() != 0)) {
            proc_sec_disp_input(inputType);
        }
        PubDeviceStateUpdateToServer(eDEV_ST_REP_TYPE_PRJ_PWR);
    }
    adopt_marked(h);
}

void SetHdmiAutoSwitchPwrLockTime(uint8_t seconds)
{
    cnt_mgmr().video.gCntHdmiSt.pwrLockTime = seconds;
}

eOsBool GetPcSignalIsActive()
{
    return cnt_mgmr().video.PcSignalIsActive;
}
