// The one-second tick: countdowns, cadences, order of the steps and the room
// state the tick keeps up to date.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "app/cnt_ctrl_app/store/state_links.h"
#include "tests/app/cnt_ctrl_app/core/tick/tick_fixture.h"

namespace {

struct TimerCase {
    uint32_t tMgmrTimers::*timer;
    const char* call;
};

// Countdowns advanced by the tick whose action is a call of another module.
const TimerCase kTimerCases[] = {
    {&tMgmrTimers::VideoChSwitchTimer, "proj_video_channel_switch_time_proc"},
    {&tMgmrTimers::PrjCloseTimer, "proj_ctrl_close_timer_proc"},
    {&tMgmrTimers::PrjPwrOnTimer, "proj_ctrl_power_on_delay_time_proc"},
    {&tMgmrTimers::PrjOpenTimer, "proj_ctrl_open_time_proc"},
    {&tMgmrTimers::PrjLampTimer, "proj_ctrl_lamp_detect_time"},
    {&tMgmrTimers::HdbtPrjCloseTimer, "hdbt_proj_ctrl_close_timer_proc"},
    {&tMgmrTimers::HdbtPrjOpenTimer, "hdbt_proj_ctrl_open_time_proc"},
    {&tMgmrTimers::HdbtPrjLampTimer, "hdbt_proj_ctrl_lamp_detect_time"},
    {&tMgmrTimers::gHdbtScrnTimer, "hdbt_scrn_ctrl_auto_scroll_stop"},
    {&tMgmrTimers::RecordCloseTimer, "record_ctrl_close_time_proc"},
    {&tMgmrTimers::RecordOpenTimer, "record_ctrl_open_time_proc"},
    {&tMgmrTimers::RecordOpenActDeadlineTimer, "record_ctrl_open_deadline_time_proc"},
    {&tMgmrTimers::RecordCloseActDeadlineTimer, "record_ctrl_close_deadline_time_proc"},
    {&tMgmrTimers::PrjClosingTimer, "proj_ctrl_power_off_time_proc"},
    {&tMgmrTimers::HdbtPrjClosingTimer, "hdbt_proj_ctrl_power_off_time_proc"},
    {&tMgmrTimers::IcDataAuthTimer, "proc_ic_info_auth_after_time_out"},
    {&tMgmrTimers::LinkPcWolTimer, "cnt_send_wol_to_pc"},
    {&tMgmrTimers::RecPwrOnTimer, "ProcCntRecActReq(0x0)"},
    {&tMgmrTimers::gPcLedFlashTimer, "pc_led_flash_time_proc"},
};

// The calls of `calls` that are in `names`, in order.
std::vector<std::string> only(const std::vector<std::string>& calls, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
    }
    return out;
}

void set_main_cfg(void (*edit)(central_ctrl_cfg&))
{
    central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
    edit(cfg);
    testing::internal::CaptureStdout();
    set_sys_cfg(&cfg);
    testing::internal::GetCapturedStdout();
}

void set_adv_cfg(void (*edit)(cnt_sys_adv_cfg&))
{
    cnt_sys_adv_cfg cfg = sys_cfg_get_adv_cfg_copy();
    edit(cfg);
    save_sys_adv_cfg(&cfg);
}

void set_power_if(uint8_t extendIf, uint8_t screenIf)
{
    cnt_power_interface_cfg pi = *sys_cfg_get_power_interface_cfg();
    pi.extendPowerInterface = extendIf;
    pi.screenPowerInterface = screenIf;
    save_power_interface_cfg(&pi);
}

}  // namespace

TEST_F(TickTest, CountdownFiresOnTheTickItReachesZeroAndOnlyThen)
{
    testing::internal::CaptureStdout();  // the wake-on-LAN program is missing here
    for (const TimerCase& c : kTimerCases) {
        cnt_mgmr_reset();
        timers().*c.timer = 1;
        EXPECT_EQ(count(tick(), c.call), 1) << c.call << " armed with 1";
        EXPECT_EQ(count(tick(3), c.call), 0) << c.call << " is not re-armed by itself";

        timers().*c.timer = 3;
        EXPECT_EQ(count(tick(2), c.call), 0) << c.call << " armed with 3";
        EXPECT_EQ(count(tick(), c.call), 1) << c.call << " armed with 3";
        EXPECT_EQ(timers().*c.timer, 0u);

        timers().*c.timer = 0;
        EXPECT_EQ(count(tick(4), c.call), 0) << c.call << " armed with 0";
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(TickTest, ProjectorAndRecorderCountdownsRunInTheirFixedOrder)
{
    for (const TimerCase& c : kTimerCases) timers().*c.timer = 1;
    std::vector<std::string> order = {
        "proj_ctrl_close_timer_proc",
        "proj_ctrl_power_on_delay_time_proc",
        "proj_ctrl_open_time_proc",
        "proj_ctrl_lamp_detect_time",
        "hdbt_proj_ctrl_close_timer_proc",
        "hdbt_proj_ctrl_open_time_proc",
        "hdbt_proj_ctrl_lamp_detect_time",
        "hdbt_scrn_ctrl_auto_scroll_stop",
        "record_ctrl_close_time_proc",
        "record_ctrl_open_time_proc",
        "record_ctrl_open_deadline_time_proc",
        "record_ctrl_close_deadline_time_proc",
        "proj_brd_action_proc",
        "proj_ctrl_power_off_time_proc",
        "hdbt_proj_ctrl_power_off_time_proc",
    };
    testing::internal::CaptureStdout();
    std::vector<std::string> calls = tick();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(only(calls, order), order);

    // The steps around them keep their places too.
    std::vector<std::string> steps = {"proj_video_channel_switch_time_proc",
                                      "hdbt_proj_ctrl_power_off_time_proc",
                                      "proc_ic_id_keep_alive",
                                      "proc_ic_info_auth_after_time_out",
                                      "cnt_send_wol_to_pc",
                                      "ProcCntRecActReq(0x0)",
                                      "pc_led_flash_time_proc",
                                      "SendKeepAliveToChargeStub(0x0)",
                                      "IoHighEventTimerProc",
                                      "IoLowEventTimerProc"};
    EXPECT_EQ(only(calls, steps), steps);
}

TEST_F(TickTest, KeepAliveAndCalibrationEveryFifthTickHeartbeatsEveryTick)
{
    set_adv_cfg([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_RS485_ENV_PARA; });
    std::vector<int> announceTicks;
    for (int i = 1; i <= 12; ++i) {
        std::vector<std::string> calls = tick();
        if (count(calls, "AnnounceTimerProc") == 1) announceTicks.push_back(i);
        EXPECT_EQ(count(calls, "LinkagePcHbTimerProc"), 1) << "tick " << i;
        // The stand hears from the box every tick, also with the room off.
        EXPECT_EQ(count(calls, "SendKeepAliveToChargeStub(0x0)"), 1) << "tick " << i;
        bool fifth = i % 5 == 0;
        EXPECT_EQ(count(calls, "CntCtrlSendDspCfgToPanel"), fifth ? 1 : 0) << "tick " << i;
        EXPECT_EQ(count(calls, "hdbt_prj_action_proc"), fifth ? 1 : 0) << "tick " << i;
        EXPECT_EQ(count(calls, "CntMakeRfTimeCal"), fifth ? 1 : 0) << "tick " << i;
        // The QR code is asked for only while the server is online.
        EXPECT_EQ(count(calls, "PubDevQrcodeReqToServer"), 0);
    }
    EXPECT_EQ(announceTicks, (std::vector<int>{5, 10}));

    // Environment report to the server and values to the panel once a minute.
    std::vector<std::string> minute = tick(48);
    EXPECT_EQ(count(minute, "PubDeviceStateUpdateToServer(0x4000)"), 1);
    EXPECT_EQ(count(minute, "CntCtrlSendEvnParaToPanel"), 1);
    EXPECT_EQ(count(tick(59), "PubDeviceStateUpdateToServer(0x4000)"), 0);
    EXPECT_EQ(count(tick(), "PubDeviceStateUpdateToServer(0x4000)"), 1);

    // Without the RS485 sensors there is no environment report.
    set_adv_cfg([](cnt_sys_adv_cfg& a) { a.usb2SerialCtrlType = eUSB_SERIAL_CTRL_TYPE_IDLE; });
    EXPECT_EQ(count(tick(120), "PubDeviceStateUpdateToServer(0x4000)"), 0);
}

TEST_F(TickTest, SettingsChangeIsWrittenBackByTheNextTickOnce)
{
    set_main_cfg([](central_ctrl_cfg& c) { c.vga_resolution = 7; });
    ASSERT_EQ(sys_cfg_write_back_pending(), 1);
    unlink(root_.at(REC_PATH_DEVCFG).c_str());

    tick();
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);
    std::string written = root_.read(REC_PATH_DEVCFG);
    ASSERT_GE(written.size(), sizeof(central_ctrl_cfg));
    EXPECT_EQ(static_cast<uint8_t>(written[offsetof(central_ctrl_cfg, vga_resolution)]), 7);

    unlink(root_.at(REC_PATH_DEVCFG).c_str());
    tick(3);
    EXPECT_EQ(access(root_.at(REC_PATH_DEVCFG).c_str(), F_OK), -1) << "written again without a change";
}

TEST_F(TickTest, WatchdogGetsOneZeroBytePerTickWhileOpen)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    cnt_mgmr().wdg_fd = fds[1];
    tick(3);
    uint8_t buf[16];
    ASSERT_EQ(read(fds[0], buf, sizeof buf), 3);
    EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);

    cnt_mgmr().wdg_fd = -1;
    tick(2);
    EXPECT_EQ(read(fds[0], buf, sizeof buf), -1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(TickTest, ScreenStateIsReportedOncePerChange)
{
    const std::string report = "PubDeviceStateUpdateToServer(0x2)";
    EXPECT_EQ(count(tick(2), report), 0);
    sys_state_set_screen_state(eSCR_SCROLL_STAT_UP);
    EXPECT_EQ(count(tick(3), report), 1);
    sys_state_set_screen_state(eSCR_SCROLL_STAT_DOWN);
    EXPECT_EQ(count(tick(), report), 1);
    sys_state_set_screen_state(eSCR_SCROLL_STAT_IDLE);
    EXPECT_EQ(count(tick(2), report), 1);
}

TEST_F(TickTest, DisplaySettingsTakeEffectWithinOneTick)
{
    set_main_cfg([](central_ctrl_cfg& c) { c.vga_resolution = 5; });
    std::vector<std::string> calls = tick();
    EXPECT_EQ(sys_state_get_cur_disp_resolution(), 5);
    EXPECT_EQ(count(calls, "UpdateEp9442EdidInfo"), 1);
    EXPECT_EQ(count(tick(2), "UpdateEp9442EdidInfo"), 0);

    // HDMI audio off is bit 0 of reserved2; the embedded EDID is bit 7.
    set_main_cfg([](central_ctrl_cfg& c) { c.reserved2 |= 0x01; });
    EXPECT_EQ(count(tick(), "UpdateEp9442EdidInfo"), 1);
    EXPECT_EQ(sys_state_get_cur_hdmi_audio_flag(), eOS_FALSE);

    eOsBool edid = sys_state_get_cur_embeded_edid_flag();
    set_main_cfg([](central_ctrl_cfg& c) { c.reserved2 ^= 0x80; });
    calls = tick();
    EXPECT_NE(sys_state_get_cur_embeded_edid_flag(), edid);
    EXPECT_EQ(only(calls, {"sys_state_reset_cnt_hdmi_hpd_st", "UpdateEp9442EdidInfo"}),
              (std::vector<std::string>{"sys_state_reset_cnt_hdmi_hpd_st", "UpdateEp9442EdidInfo"}));
    EXPECT_EQ(count(tick(), "UpdateEp9442EdidInfo"), 0);
}

TEST_F(TickTest, RunningTimeCountersByBoard)
{
    struct Row {
        uint8_t version;
        eCntCtrlPrjPwrStat prj;
        eOsBool lamp;
        uint32_t prjTime, lampTime;
    };
    const Row rows[] = {
        {0, eCNT_CTRL_PRJ_PWR_STAT_WORKING, eOS_TRUE, 3, 3},
        {0, eCNT_CTRL_PRJ_PWR_STAT_OPENING, eOS_FALSE, 0, 0},
        {1, eCNT_CTRL_PRJ_PWR_STAT_WORKING, eOS_TRUE, 0, 0},  // qm boards count no projector time
        {8, eCNT_CTRL_PRJ_PWR_STAT_WORKING, eOS_TRUE, 0, 3},  // ... but a qm74 counts lamp time
    };
    for (const Row& r : rows) {
        board(r.version);
        sys_state_set_project_state(r.prj);
        sys_state_set_proj_lamp(r.lamp);
        sys_state_set_proj_time(100);
        sys_state_set_proj_lamp_time(200);
        sys_state_set_sys_time(300);
        tick(3);
        EXPECT_EQ(sys_state_get_proj_time(), 100 + r.prjTime) << "version " << int(r.version);
        EXPECT_EQ(sys_state_get_proj_lamp_time(), 200 + r.lampTime) << "version " << int(r.version);
        EXPECT_EQ(sys_state_get_sys_time(), 303u);
    }
}

TEST_F(TickTest, Qm74FanFollowsRoomPowerAndBroadcast)
{
    board(8);
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 1);
    sys_state_set_sys_power(eOS_TRUE);
    tick();
    EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), 0) << "fan on";

    // Driven only on a change of the wanted state.
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 1);
    tick();
    EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), 1);

    sys_state_set_sys_power(eOS_FALSE);
    {
        sys_state_get_dgt_brd()->sessionId = 9;
    }
    SetCntGpioOut(eGPIO_OUT_TYPE_PROJ_PWR, 0);
    tick();
    EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), 0) << "a broadcast keeps it on";
    {
        sys_state_get_dgt_brd()->sessionId = 0;
    }
    tick();
    EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), 1) << "fan off";

    // Other boards have no fan.
    board(0);
    cnt_mgmr_reset();
    sys_state_set_sys_power(eOS_TRUE);
    tick();
    EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), 1);
    EXPECT_EQ(timers().isFanOpenFlag, eOS_FALSE);
}

TEST_F(TickTest, ElectricLockClosesWhenItsTimeEnds)
{
    struct Row {
        uint8_t version;
        uint8_t speakerSwitch;
        bool closes;
    };
    const Row rows[] = {{0, 0, true}, {4, 0, true}, {0, 1, false}, {1, 0, false}, {3, 0, false}};
    for (const Row& r : rows) {
        board(r.version);
        cnt_mgmr_reset();
        set_adv_cfg(r.speakerSwitch ? [](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 1; }
                                    : [](cnt_sys_adv_cfg& a) { a.audSwitchEnFlag = 0; });
        sys_state_set_lock_state(eOS_TRUE);
        timers().ExtLockPwrTimer = 2;
        bool changed = true;
        tick(1, &changed);
        EXPECT_FALSE(changed) << "version " << int(r.version);
        std::vector<std::string> calls = tick(1, &changed);
        EXPECT_EQ(changed, r.closes) << "version " << int(r.version);
        EXPECT_EQ(count(calls, "ele_lock_set"), r.closes ? 1 : 0) << "version " << int(r.version);
        EXPECT_EQ(sys_state_get_lock_state(), r.closes ? 0 : 1) << "version " << int(r.version);
        EXPECT_EQ(timers().ExtLockPwrTimer, 0u);
    }
}

TEST_F(TickTest, ScreenStopsAfterItsScrollTimeOnScreenOutletBoards)
{
    struct Row {
        uint8_t screenIf;
        uint8_t version;
        bool stops;
    };
    const Row rows[] = {{ePOWER_INTERFACE_SCREEN, 0, true},
                        {ePOWER_INTERFACE_SCREEN, 4, true},
                        {ePOWER_INTERFACE_EXTEND_POWER, 0, false},
                        {ePOWER_INTERFACE_SCREEN, 3, false},
                        {ePOWER_INTERFACE_SCREEN, 1, false}};
    for (const Row& r : rows) {
        board(r.version);
        cnt_mgmr_reset();
        set_power_if(0, r.screenIf);
        timers().ScrnTimer = 1;
        bool changed = false;
        std::vector<std::string> calls = tick(1, &changed);
        EXPECT_EQ(count(calls, "scrn_ctrl_auto_scroll_stop"), r.stops ? 1 : 0)
            << int(r.screenIf) << "/" << int(r.version);
        EXPECT_EQ(changed, r.stops);
    }
}

TEST_F(TickTest, ExternalPowerOffDelayStartsOnlyWhenTheRoomIsOffAndNoBroadcastNeedsIt)
{
    struct Row {
        uint8_t extendIf;
        eOsBool power, outlet0;
        uint8_t linkBrd;
        eAudiotType audio;
        bool starts;
    };
    const Row rows[] = {
        {ePOWER_INTERFACE_EXTEND_POWER, eOS_FALSE, eOS_TRUE, 0, eAUDIO_TYPE_AUDIO_BRDCST, true},
        {ePOWER_INTERFACE_SCREEN, eOS_FALSE, eOS_TRUE, 0, eAUDIO_TYPE_AUDIO_PC, false},
        {ePOWER_INTERFACE_EXTEND_POWER, eOS_TRUE, eOS_TRUE, 0, eAUDIO_TYPE_AUDIO_PC, false},
        {ePOWER_INTERFACE_EXTEND_POWER, eOS_FALSE, eOS_FALSE, 0, eAUDIO_TYPE_AUDIO_PC, false},
        {ePOWER_INTERFACE_EXTEND_POWER, eOS_FALSE, eOS_TRUE, 1, eAUDIO_TYPE_AUDIO_BRDCST, false},
        {ePOWER_INTERFACE_EXTEND_POWER, eOS_FALSE, eOS_TRUE, 1, eAUDIO_TYPE_AUDIO_PC, true},
    };
    int i = 0;
    for (const Row& r : rows) {
        set_power_if(r.extendIf, 0);
        sys_state_set_sys_power(r.power);
        sys_state_set_extend_dev_power(0, r.outlet0);
        set_adv_cfg(r.linkBrd ? [](cnt_sys_adv_cfg& a) { a.expPwrLinkBrd = 1; }
                              : [](cnt_sys_adv_cfg& a) { a.expPwrLinkBrd = 0; });
        sys_state_set_cur_audio(r.audio);
        EXPECT_EQ(count(tick(), "CntStartExtPwrOffDelayTimer"), r.starts ? 1 : 0) << "row " << i;
        ++i;
    }
}

TEST_F(TickTest, MicrophoneRoutingIsAppliedWhenThePowerOnDelayEnds)
{
    sys_state_set_mic_state(eOS_TRUE);
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_PC);
    timers().gMicOpenDelayTime = 2;
    EXPECT_EQ(count(tick(), "CntCtrlSetAudio"), 0);
    EXPECT_EQ(count(tick(), "CntCtrlSetAudio"), 1);

    // Broadcast audio keeps its own routing.
    sys_state_set_cur_audio(eAUDIO_TYPE_AUDIO_BRDCST);
    timers().gMicOpenDelayTime = 1;
    EXPECT_EQ(count(tick(), "CntCtrlSetAudio"), 0);
}

TEST_F(TickTest, ClassOverCountdownRunsWhileTheAlarmIsOn)
{
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_class_over_alarm_flag(1);
    timers().gClassOverTime = 2;
    std::vector<std::string> calls = tick();
    EXPECT_EQ(count(calls, "class_over_alarm_handler"), 1);
    EXPECT_EQ(count(calls, "class_over_time_out_proc"), 0);
    EXPECT_EQ(count(tick(), "class_over_time_out_proc"), 1);

    // Not with the room off, and no alarm at all when an inserted card powers it.
    sys_state_set_sys_power(eOS_FALSE);
    timers().gClassOverTime = 1;
    EXPECT_EQ(count(tick(), "class_over_time_out_proc"), 0);
    set_main_cfg(
        [](central_ctrl_cfg& c) { c.system_cfg = (c.system_cfg & 0x0F) | (CNT_SYS_PWR_OPT_TYPE_INSERT_IC << 4); });
    EXPECT_EQ(count(tick(), "class_over_alarm_handler"), 0);
}

TEST_F(TickTest, BoardSpecificWork)
{
    const std::vector<std::string> names = {"all_in_pc_act_timer_proc", "all_in_one_pc_hdmi_signal_detect",
                                            "cnt_v3_main_board_hdmi_signal_detect", "proc_elec_clock"};
    struct Row {
        uint8_t version;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {0, {"proc_elec_clock"}},
        {3, {"all_in_pc_act_timer_proc", "all_in_one_pc_hdmi_signal_detect", "proc_elec_clock"}},
        {5, {"all_in_pc_act_timer_proc", "all_in_one_pc_hdmi_signal_detect", "proc_elec_clock"}},
        {4, {"all_in_pc_act_timer_proc", "cnt_v3_main_board_hdmi_signal_detect", "proc_elec_clock"}},
    };
    for (const Row& r : rows) {
        board(r.version);
        EXPECT_EQ(only(tick(), names), r.calls) << "version " << int(r.version);
    }
}

TEST_F(TickTest, RequestedLogoSyncIsAskedAtMostOnceAMinuteUntilCleared)
{
    sys_state_set_req_logo_sync_flag(eOS_TRUE);
    EXPECT_EQ(count(tick(1), "PubDeviceLogoPicSyncInfoToServer"), 1);
    EXPECT_EQ(count(tick(59), "PubDeviceLogoPicSyncInfoToServer"), 0);
    EXPECT_EQ(count(tick(1), "PubDeviceLogoPicSyncInfoToServer"), 1);
    sys_state_set_req_logo_sync_flag(eOS_FALSE);
    EXPECT_EQ(count(tick(120), "PubDeviceLogoPicSyncInfoToServer"), 0);
    // Not during a panel firmware push; asked once it is over.
    SetPanelFwUpgradeTaskActive(eOS_TRUE);
    sys_state_set_req_logo_sync_flag(eOS_TRUE);
    EXPECT_EQ(count(tick(3), "PubDeviceLogoPicSyncInfoToServer"), 0);
    SetPanelFwUpgradeTaskActive(eOS_FALSE);
    EXPECT_EQ(count(tick(1), "PubDeviceLogoPicSyncInfoToServer"), 1);
    sys_state_set_req_logo_sync_flag(eOS_FALSE);
}
