// Power state machines of the two projectors: opening with repeated open
// commands and a lamp check, working, closing with repeated close commands and
// a cool-down, and the broadcast-driven open and close.
#include "app/cnt_ctrl_app/core/prj_power.h"

#include <cstdio>
#include <ctime>

#include "app/cnt_ctrl_app/core/actuators.h"
#include "app/cnt_ctrl_app/core/brd_audio.h"
#include "app/cnt_ctrl_app/core/cnt_mgmr.h"
#include "app/cnt_ctrl_app/core/pc_ctrl.h"
#include "app/cnt_ctrl_app/core/prj_input.h"
#include "app/cnt_ctrl_app/core/rf_linkage.h"
#include "app/cnt_ctrl_app/core/screen_ctrl.h"
#include "app/cnt_ctrl_app/core/video_route.h"
#include "app/cnt_ctrl_app/devices/cnt_gpio.h"
#include "app/cnt_ctrl_app/devices/ep9442.h"
#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/devices/prj_serial.h"
#include "app/cnt_ctrl_app/server/huawei_screen_ctrl.h"
#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// Lamp check when the lamp signal is already there.
constexpr uint32_t kLampPresentCheck = 20;
// Ticks of system-off before a broadcast-opened projector is closed.
constexpr uint32_t kBrdPrjOffConfirm = 5;

bool is_on(eOsBool v)
{
    return v == eOS_TRUE;
}

// Opening counts as on, so a second open request is refused and the keep-alive already reports on
// while the lamp warms up.
bool active(eCntCtrlPrjPwrStat st)
{
    return st == eCNT_CTRL_PRJ_PWR_STAT_WORKING || st == eCNT_CTRL_PRJ_PWR_STAT_OPENING;
}

// Returns a copy, so one caller works with the same settings from start to end.
cnt_power_interface_cfg power_interfaces()
{
    return *sys_cfg_get_power_interface_cfg();
}

// An empty type string means that no second projector is set up.
bool hdbt_configured()
{
    return sys_cfg_get_hdbt_cfg()->projector_type[0] != 0;
}

// The first screen rolls with the first projector.
bool first_screen_follows(const cnt_power_interface_cfg& pi)
{
    // Opening and closing ask the same question, so a screen that went down with the projector
    // also goes up with it as long as the settings stay the same.
    const eCntArchType a = GetCntArchType();
    return pi.screenPowerInterface == ePOWER_INTERFACE_SCREEN && a != CNT_ARCH_TYPE_ALL_IN_PC &&
           a != CNT_ARCH_TYPE_QM_XX && sys_cfg_get_prj_scrn_used() != 0 &&
           sys_cfg_get_scrn_link_prj_disable_flag() == 0;
}

// Open refused: already on its way, or the room is off without a video
// broadcast and its audio.
bool open_refused(eCntCtrlPrjPwrStat st)
{
    // A projector in its cool-down passes these tests: an open request then takes it from closing
    // back to opening, and the closing countdowns find another state and do nothing.
    const bool power = is_on(sys_state_get_sys_power());
    const bool video = is_on(sys_get_video_brd_state());
    if (!power && !video) return true;
    if (active(st)) return true;
    return !power && video && sys_state_get_cur_audio() != eAUDIO_TYPE_AUDIO_BRDCST;
}

// Time until opening becomes working. Without a lamp signal it covers all open commands plus the
// delay: 3 commands 5 s apart and a delay of 30 s give 3 * 5 + 30 = 45. With the lamp already lit
// it is 20.
uint32_t lamp_check_time(int num, int intvl, uint32_t delay, eOsBool lamp)
{
    if (is_on(lamp)) return kLampPresentCheck;
    return static_cast<uint32_t>(num) * static_cast<uint32_t>(intvl) + delay;
}

// The trouble flag follows the lamp signal; true when it changed.
bool set_trouble(bool trouble, uint8_t (*get)(), void (*set)(eOsBool))
{
    // Must be read before the setter overwrites it, or no change would ever be seen.
    const bool was = get() != 0;
    set(trouble ? eOS_TRUE : eOS_FALSE);
    return was != trouble;
}

// Drops a roll in progress before starting the new one. A scroll delay of 0 leaves the timer at 0
// and the state idle, since no countdown would run to end the roll.
void hdbt_screen_roll(eScrScrollStat dir)
{
    tMgmrTimers& t = cnt_mgmr().timers;
    t.gHdbtScrnTimer = 0;
    sys_state_set_hdbt_screen_state(eSCR_SCROLL_STAT_IDLE);
    t.gHdbtScrnTimer = sys_cfg_get_hdbt_prj_scr_scroll_delay();
    if (t.gHdbtScrnTimer != 0) sys_state_set_hdbt_screen_state(dir);
}

// Smart class: the projector and monitor show the given source and the class
// LEDs follow the LCD screen's power.
void smart_class_follow(int source, bool allOn)
{
    // With the system off nothing changes here. While broadcast video is shown the sources stay,
    // but the flag and both class LEDs are still updated.
    const bool power = is_on(sys_state_get_sys_power());
    if (sys_state_get_cur_proj() != ePRJ_INPUT_TYPE_VEDIO && power) {
        proj_ctrl_set_input(source);
        // The monitor follows only when the same-display setting is on, and is not switched again
        // if it already shows the source.
        if (sys_cfg_get_same_disp_switch_en_flag() != 0 && static_cast<int>(sys_state_get_cur_cnt_mon()) != source) {
            proc_sec_disp_input(source);
        }
    }
    if (!power) return;
    sys_state_set_cnt_all_pwr_on_flag(allOn ? eOS_TRUE : eOS_FALSE);
    CntCtrlSetLed(LED_COMMON_CLASS, allOn ? 0 : 1);
    CntCtrlSetLed(LED_SMART_CLASS, allOn ? 1 : 0);
}

// Repeats go out in the common class only. A DVT842 gets no repeated command, as
// hdbt_prj_action_proc keeps sending it the wanted on or off state; the HTTP request is made for
// it all the same.
void send_hdbt_repeat(int cmd)
{
    if (sys_cfg_get_class_type() != eCLASS_TYPE_COMMON_CLASS) return;
    if (sys_cfg_get_prj2_ctrl_intf_type() != ePRJ2_CTRL_INTF_TYPE_DVT842)
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, cmd);
    proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, cmd);
}

}  // namespace

// ---- First projector ------------------------------------------------------------------
void proj_ctrl_power_on()
{
    // Starts the opening without sending an open command itself. The first one follows when
    // PrjOpenTimer runs out (proj_ctrl_open_time_proc), and the lamp timer later ends the opening
    // (proj_ctrl_lamp_detect_time).
    if (open_refused(sys_state_get_project_state())) return;
    tMgmrTimers& t = cnt_mgmr().timers;
    // The output is blanked for 2 ticks at the start of the opening.
    t.VideoChSwitchTimer = 2;
    CntGpioVgaOutCtrl(eVGA_Ctrl_TYPE_PROJECT, eCTRL_OUTPUT_DISABLE);
    if (is_hdmi_switch_board()) Ep9442DisablePriTxPort();
    const cnt_power_interface_cfg pi = power_interfaces();
    // Where the main interface feeds the projector, its supply has to come on before the open
    // commands, the first of which is one interval away.
    if (pi.mainPowerInterface == ePOWER_INTERFACE_MAIN_PROJ_POWER) dev_set_prj_pwr_ctrl_on();
    // proj_ctrl_open_time_proc sends only in this state, so it must be set for the countdowns
    // below to have any effect.
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    CntCtrlSetLed(LED_PRJ_PWR, 2);
    CntCtrlInitPrjSerialPara();
    if (first_screen_follows(pi)) scrn_ctrl_auto_scroll_down();
    const int intvl = sys_cfg_get_prj_open_close_act_intvl();
    // A count left from an earlier opening would use up some of this one's commands.
    cnt_mgmr().prjCnt.open = 0;
    t.PrjOpenTimer = static_cast<uint32_t>(intvl);
    t.PrjLampTimer = lamp_check_time(sys_cfg_get_prj_open_close_act_num(), intvl, sys_cfg_get_prj_pwr_off_delay(),
                                     sys_state_get_proj_lamp());
    proc_rf_dev_prj_link(false);
    WriteFlaggedEventLine("[First-Proj Open Events] First-Proj Opened...");
}

void proj_ctrl_power_off()
{
    // Only a working projector is closed; requests during opening, cool-down or off are dropped. A
    // running video broadcast also keeps it on, whoever asks.
    if (sys_state_get_project_state() != eCNT_CTRL_PRJ_PWR_STAT_WORKING) return;
    if (is_on(sys_get_video_brd_state())) return;
    tMgmrTimers& t = cnt_mgmr().timers;
    // The cool-down: the state stays closing and the supply stays on until this runs out and
    // proj_ctrl_power_off_time_proc acts.
    t.PrjClosingTimer = sys_cfg_get_prj_pwr_off_delay();
    t.PrjLampTimer = 0;
    // The first close command goes out at once, unlike the first open command; the timer sends the
    // repeats.
    CntCtrlSendCmdToPrj(ePRJ_CMD_CLOSE);
    proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, ePRJ_CMD_CLOSE);
    if (sys_cfg_get_class_type() != eCLASS_TYPE_COMMON_CLASS && sys_cfg_get_pri_scn_num() > 1) {
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_PRIMARY, ePRJ_CMD_CLOSE);
    }
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
    // The command above is counted by the repeat step, which adds 1 before it compares. With 3
    // commands set, the count goes 1 (send), 2 (send), 3 (stop): two repeats and three commands in
    // all.
    cnt_mgmr().prjCnt.close = 0;
    t.PrjCloseTimer = static_cast<uint32_t>(sys_cfg_get_prj_open_close_act_intvl());
    CntCtrlSetLed(LED_PRJ_PWR, 2);
    if (first_screen_follows(power_interfaces())) scrn_ctrl_auto_scroll_up();
    proc_rf_dev_prj_link(true);
    WriteFlaggedEventLine("[First-Proj Close Events] First-Proj Closed...");
}

// Sends one open command per run and rearms its own timer; leaving the timer alone ends the chain.
// With 3 commands 5 s apart they go out after 5, 10 and 15 s, and the fourth run only clears the
// count. The result is false because the projector state does not change here.
eOsBool proj_ctrl_open_time_proc()
{
    uint8_t& cnt = cnt_mgmr().prjCnt.open;
    if (sys_state_get_project_state() != eCNT_CTRL_PRJ_PWR_STAT_OPENING ||
        cnt >= sys_cfg_get_prj_open_close_act_num()) {
        cnt = 0;
        return eOS_FALSE;
    }
    ++cnt;
    CntCtrlSendCmdToPrj(ePRJ_CMD_OPEN);
    proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, ePRJ_CMD_OPEN);
    cnt_mgmr().timers.PrjOpenTimer = static_cast<uint32_t>(sys_cfg_get_prj_open_close_act_intvl());
    return eOS_FALSE;
}

eOsBool proj_ctrl_power_on_delay_time_proc()
{
    printf("start to open prj!!!!!!!!!!");
    printCurTime();
    WriteFlaggedEventLine("[First-Proj Open Events] in %s: start to open prj!!!!!!!!!!", "proj_ctrl_open_time_proc");
    // proj_ctrl_power_on returns nothing and may refuse, so comparing the state before and after
    // tells whether the opening began.
    const eCntCtrlPrjPwrStat before = sys_state_get_project_state();
    proj_ctrl_power_on();
    return sys_state_get_project_state() != before ? eOS_TRUE : eOS_FALSE;
}

// Ends the opening whether or not the lamp is lit: a missing lamp signal raises the trouble flag
// but the state still becomes working. For a projector that is already working it just sends the
// channel again and refreshes the flag.
eOsBool proj_ctrl_lamp_detect_time()
{
    const eCntCtrlPrjPwrStat st = sys_state_get_project_state();
    if (!active(st)) return eOS_FALSE;
    bool changed = false;
    if (st == eCNT_CTRL_PRJ_PWR_STAT_OPENING) {
        sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
        CntCtrlSetLed(LED_PRJ_PWR, 1);
        changed = true;
    }
    // Stops the open commands. With the lamp lit early the check comes after 20 s, possibly before
    // all of them were sent.
    cnt_mgmr().timers.PrjOpenTimer = 0;
    // Channel commands are held back while the projector opens, so the present source is sent now.
    // With no source this gives CHNN1.
    const int chn = cnt_get_prj_input_channel(ePRJ_TYPE_PRIMARY, sys_state_get_cur_proj());
    CntCtrlSendCmdToPrj(chn);
    proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, chn);
    changed |= set_trouble(!is_on(sys_state_get_proj_lamp()), sys_state_get_proj_trouble, sys_state_set_proj_trouble);
    return changed ? eOS_TRUE : eOS_FALSE;
}

// Repeats the close command during the cool-down. A projector opened again meanwhile has left the
// closing state, so the chain stops and no close command hits the new opening.
eOsBool proj_ctrl_close_timer_proc()
{
    uint8_t& cnt = cnt_mgmr().prjCnt.close;
    if (sys_state_get_project_state() != eCNT_CTRL_PRJ_PWR_STAT_CLOSING) {
        cnt = 0;
        return eOS_FALSE;
    }
    ++cnt;
    if (cnt >= sys_cfg_get_prj_open_close_act_num()) {
        cnt = 0;
        return eOS_FALSE;
    }
    CntCtrlSendCmdToPrj(ePRJ_CMD_CLOSE);
    proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_PRIMARY, ePRJ_CMD_CLOSE);
    cnt_mgmr().timers.PrjCloseTimer = static_cast<uint32_t>(sys_cfg_get_prj_open_close_act_intvl());
    return eOS_FALSE;
}

eOsBool proj_ctrl_power_off_time_proc()
{
    // Without this test a cool-down left over from an interrupted closing would cut the supply of
    // a projector that is opening again.
    if (sys_state_get_project_state() != eCNT_CTRL_PRJ_PWR_STAT_CLOSING) return eOS_FALSE;
    if (power_interfaces().mainPowerInterface == ePOWER_INTERFACE_MAIN_PROJ_POWER) dev_set_prj_pwr_ctrl_off();
    // A dark lamp is normal once the projector is off, so the trouble flag must not stay set.
    sys_state_set_proj_trouble(eOS_FALSE);
    sys_state_set_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    CntCtrlSetLed(LED_PRJ_PWR, 0);
    return eOS_TRUE;
}

// ---- HDBaseT projector ------------------------------------------------------------------
void hdbt_proj_ctrl_power_on()
{
    const int intf = sys_cfg_get_prj2_ctrl_intf_type();
    // An RW315 needs no projector type in the settings; the other interfaces do.
    if (!hdbt_configured() && intf != ePRJ2_CTRL_INTF_TYPE_RW315) return;
    // A DVT842 is driven only on the V30 VTX architecture; elsewhere the request is dropped, here
    // and in the power-off.
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX && intf == ePRJ2_CTRL_INTF_TYPE_DVT842) return;
    if (open_refused(sys_state_get_hdbt_project_state())) return;
    if (sys_cfg_get_hdbt_prj_scrn_used() != 0 && sys_cfg_get_scrn_link_prj_disable_flag() == 0) {
        hdbt_screen_roll(eSCR_SCROLL_STAT_DOWN);
    }
    const int cls = sys_cfg_get_class_type();
    // In a smart class the second display is the LCD screen, switched through the RW315 rather
    // than by projector commands.
    if (cls == eCLASS_TYPE_SMART_CLASS) proc_rw315_lcd_pwr_ctrl(true);
    if (cls == eCLASS_TYPE_COMMON_CLASS || cls == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        // A DVT842 gets its open command here because send_hdbt_repeat leaves it out. Other
        // interfaces get their first serial command when the open timer runs out, while the HTTP
        // request goes out now for either.
        if (intf == ePRJ2_CTRL_INTF_TYPE_DVT842) CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, ePRJ_CMD_OPEN);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, ePRJ_CMD_OPEN);
    }
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OPENING);
    CntCtrlSetLed(LED_HDBASE_PRJ, 2);
    tMgmrTimers& t = cnt_mgmr().timers;
    const int intvl = sys_cfg_get_hdbt_prj_open_close_act_intvl();
    // Same scheme as for the first projector, with its own count, interval, delay and lamp signal,
    // so the two can open and close independently.
    cnt_mgmr().prjCnt.hdbtOpen = 0;
    t.HdbtPrjOpenTimer = static_cast<uint32_t>(intvl);
    t.HdbtPrjLampTimer = lamp_check_time(sys_cfg_get_hdbt_prj_open_close_act_num(), intvl,
                                         sys_cfg_get_hdbt_prj_pwr_off_delay(), sys_state_get_hdbt_proj_lamp());
    // The room goes over to the smart-class default channel here; the power-off brings back the
    // general default source and the common-class LED.
    if (cls == eCLASS_TYPE_SMART_CLASS) smart_class_follow(sys_cfg_get_smart_class_cfg()->dftChnnl, true);
    WriteFlaggedEventLine("[Hdbt-Proj Open Events] Hdbt-Proj Opened...");
}

void hdbt_proj_ctrl_power_off()
{
    const int intf = sys_cfg_get_prj2_ctrl_intf_type();
    if (!hdbt_configured()) {
        printf("the Hdbt prj is not used");
        // Without a configured projector only an RW315 goes on from here.
        if (intf != ePRJ2_CTRL_INTF_TYPE_RW315) return;
    }
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX && intf == ePRJ2_CTRL_INTF_TYPE_DVT842) return;
    if (sys_state_get_hdbt_project_state() != eCNT_CTRL_PRJ_PWR_STAT_WORKING) return;
    // As with the first projector, a running video broadcast blocks the closing.
    if (is_on(sys_get_video_brd_state())) return;
    const int cls = sys_cfg_get_class_type();
    if (cls == eCLASS_TYPE_COMMON_CLASS || cls == eCLASS_TYPE_MULTI_SCREENS_CLASS) {
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, ePRJ_CMD_CLOSE);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, ePRJ_CMD_CLOSE);
    } else if (cls == eCLASS_TYPE_SMART_CLASS) {
        // The LCD screen is switched by this single call; send_hdbt_repeat sends nothing in a
        // smart class.
        proc_rw315_lcd_pwr_ctrl(false);
    }
    tMgmrTimers& t = cnt_mgmr().timers;
    t.HdbtPrjClosingTimer = sys_cfg_get_hdbt_prj_pwr_off_delay();
    t.HdbtPrjLampTimer = 0;
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_CLOSING);
    // The repeats count like those of the first projector, so the close command sent above is the
    // first of the configured number.
    cnt_mgmr().prjCnt.hdbtClose = 0;
    t.HdbtPrjCloseTimer = static_cast<uint32_t>(sys_cfg_get_hdbt_prj_open_close_act_intvl());
    CntCtrlSetLed(LED_HDBASE_PRJ, 2);
    if (power_interfaces().screenPowerInterface == ePOWER_INTERFACE_SCREEN && sys_cfg_get_hdbt_prj_scrn_used() != 0 &&
        sys_cfg_get_scrn_link_prj_disable_flag() == 0) {
        hdbt_screen_roll(eSCR_SCROLL_STAT_UP);
    }
    if (cls == eCLASS_TYPE_SMART_CLASS) smart_class_follow(sys_cfg_get_dft_av(), false);
    WriteFlaggedEventLine("[Hdbt-Proj Close Events]: Hdbt-Proj Closed...");
}

// The count goes up in every class, even where send_hdbt_repeat sends nothing, so the chain still
// ends after the set number of runs.
eOsBool hdbt_proj_ctrl_open_time_proc()
{
    uint8_t& cnt = cnt_mgmr().prjCnt.hdbtOpen;
    if (sys_state_get_hdbt_project_state() != eCNT_CTRL_PRJ_PWR_STAT_OPENING ||
        cnt >= sys_cfg_get_hdbt_prj_open_close_act_num()) {
        cnt = 0;
        return eOS_FALSE;
    }
    ++cnt;
    send_hdbt_repeat(ePRJ_CMD_OPEN);
    cnt_mgmr().timers.HdbtPrjOpenTimer = static_cast<uint32_t>(sys_cfg_get_hdbt_prj_open_close_act_intvl());
    return eOS_FALSE;
}

// Follows the first projector's lamp check: the state becomes working with or without a lamp
// signal, and only the trouble flag tells the difference.
eOsBool hdbt_proj_ctrl_lamp_detect_time()
{
    const eCntCtrlPrjPwrStat st = sys_state_get_hdbt_project_state();
    if (!active(st)) return eOS_FALSE;
    bool changed = false;
    if (st == eCNT_CTRL_PRJ_PWR_STAT_OPENING) {
        sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_WORKING);
        CntCtrlSetLed(LED_HDBASE_PRJ, 1);
        changed = true;
    }
    cnt_mgmr().timers.HdbtPrjOpenTimer = 0;
    // With asynchronous switching the second projector shows the monitor's source instead of the
    // first projector's.
    const int input =
        sys_cfg_get_chnl_async_switch_send_en_flag() != 0 ? sys_state_get_cur_cnt_mon() : sys_state_get_cur_proj();
    const int chn = cnt_get_prj_input_channel(ePRJ_TYPE_SECONDARY, input);
    // Only the common class gets the channel here; the state and the trouble flag are updated in
    // all classes.
    if (sys_cfg_get_class_type() == eCLASS_TYPE_COMMON_CLASS) {
        CntCtrlSendCmdToHdbtPrj(ePRJ_TYPE_SECONDARY, chn);
        proc_huawei_screen_ctrl_http_req(ePRJ_TYPE_SECONDARY, chn);
    }
    changed |= set_trouble(!is_on(sys_state_get_hdbt_proj_lamp()), sys_state_get_hdbt_prj_trouble,
                           sys_state_set_hdbt_prj_trouble);
    return changed ? eOS_TRUE : eOS_FALSE;
}

eOsBool hdbt_proj_ctrl_close_timer_proc()
{
    uint8_t& cnt = cnt_mgmr().prjCnt.hdbtClose;
    if (sys_state_get_hdbt_project_state() != eCNT_CTRL_PRJ_PWR_STAT_CLOSING) {
        cnt = 0;
        return eOS_FALSE;
    }
    ++cnt;
    if (cnt >= sys_cfg_get_hdbt_prj_open_close_act_num()) {
        cnt = 0;
        return eOS_FALSE;
    }
    send_hdbt_repeat(ePRJ_CMD_CLOSE);
    cnt_mgmr().timers.HdbtPrjCloseTimer = static_cast<uint32_t>(sys_cfg_get_hdbt_prj_open_close_act_intvl());
    return eOS_FALSE;
}

// Ends the cool-down in state and LED only. No supply is switched here, unlike for the first
// projector.
eOsBool hdbt_proj_ctrl_power_off_time_proc()
{
    if (sys_state_get_hdbt_project_state() != eCNT_CTRL_PRJ_PWR_STAT_CLOSING) return eOS_FALSE;
    sys_state_set_hdbt_prj_trouble(eOS_FALSE);
    sys_state_set_hdbt_project_state(eCNT_CTRL_PRJ_PWR_STAT_OFF);
    CntCtrlSetLed(LED_HDBASE_PRJ, 0);
    return eOS_TRUE;
}

// Keeps telling a DVT842 receiver the wanted power state. In the common class that is the second
// projector's state; in other classes with two or more primary screens it is the first
// projector's, sent on the primary address.
void hdbt_prj_action_proc()
{
    if (sys_cfg_get_prj2_ctrl_intf_type() != ePRJ2_CTRL_INTF_TYPE_DVT842 || !hdbt_configured()) return;
    if (sys_cfg_get_class_type() == eCLASS_TYPE_COMMON_CLASS) {
        CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_SECONDARY, active(sys_state_get_hdbt_project_state()) ? 1 : 0);
    } else if (sys_cfg_get_pri_scn_num() >= 2) {
        CntCtrlSendHdbtPwrOnOffCmd(ePRJ_TYPE_PRIMARY, active(sys_state_get_project_state()) ? 1 : 0);
    }
}

// ---- Broadcast-driven open and close ------------------------------------------------------
eOsBool proj_brd_action_proc()
{
    const bool brdAudio = sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST;
    // A forced broadcast with a session but without its audio gets the audio started first: with
    // the room off, open_refused turns down an opening while the current audio is not the
    // broadcast's.
    if (is_on(sys_state_is_brd_forced()) && sys_state_get_brd_ses_id() != 0 && !brdAudio) audio_ctrl_brd_start();
    const bool video = is_on(sys_get_video_brd_state());
    const eCntCtrlPrjPwrStat prj = sys_state_get_project_state();
    const eCntCtrlPrjPwrStat hdbt = sys_state_get_hdbt_project_state();
    // The audio source is read again because the start above may have changed it. Projectors are
    // opened only from off, so one in its cool-down finishes that first.
    if (video && sys_state_get_cur_audio() == eAUDIO_TYPE_AUDIO_BRDCST) {
        if (prj == eCNT_CTRL_PRJ_PWR_STAT_OFF) {
            WriteFlaggedEventLine("[First-Proj Open Events] in %s,%d", __func__, __LINE__);
            proj_ctrl_power_on();
            // Returning here starts one projector per tick; the second gets its turn on a later
            // one.
            return eOS_TRUE;
        }
        if (hdbt == eCNT_CTRL_PRJ_PWR_STAT_OFF && sys_cfg_get_chnl_async_switch_send_en_flag() == 0 &&
            hdbt_configured()) {
            WriteFlaggedEventLine("[Hdbt-Proj Open Events] in %s,%d", __func__, __LINE__);
            hdbt_proj_ctrl_power_on();
            return eOS_TRUE;
        }
    }
    uint32_t& confirm = cnt_mgmr().prjCnt.brdPrjOffConfirmNum;
    // The count starts again as soon as video returns, the room is switched on or neither
    // projector works, so only an unbroken run of ticks leads to closing.
    if (video || is_on(sys_state_get_sys_power()) ||
        (prj != eCNT_CTRL_PRJ_PWR_STAT_WORKING && hdbt != eCNT_CTRL_PRJ_PWR_STAT_WORKING)) {
        confirm = 0;
        return eOS_FALSE;
    }
    // The first four ticks only count and the fifth closes, so a short gap in the broadcast does
    // not shut the projectors down.
    if (++confirm < kBrdPrjOffConfirm) return eOS_FALSE;
    confirm = 0;
    if (GetCntArchType() == CNT_ARCH_TYPE_QM_XX) {
        if (prj == eCNT_CTRL_PRJ_PWR_STAT_WORKING) {
            WriteFlaggedEventLine("[First-Proj Close Events] in %s,%d", __func__, __LINE__);
            proj_ctrl_power_off();
        }
        if (hdbt == eCNT_CTRL_PRJ_PWR_STAT_WORKING) {
            WriteFlaggedEventLine("[Hdbt-Proj Close Events] in %s,%d", __func__, __LINE__);
            hdbt_proj_ctrl_power_off();
        }
    } else {
        WriteFlaggedEventLine("[First-Proj Close Events],[Hdbt-Proj Close Events] in %s,%d", __func__, __LINE__);
        // Both requests can be made without looking at the states, since each ignores a projector
        // that is not working.
        proj_ctrl_power_off();
        hdbt_proj_ctrl_power_off();
    }
    return eOS_TRUE;
}
