// The tick's work for the charging stand, the auxiliary devices and the
// local link.
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "tests/app/cnt_ctrl_app/core/tick/tick_fixture.h"

namespace {

// The tests place device states straight in the store, run ticks and check the recorded calls and
// the state left behind. put_stand() says which slots hold a microphone, and stand_reports() sets
// back the silence counters that the tick otherwise runs up until stand and microphones are
// dropped. A test longer than that limit must therefore report before its ticks, unless the
// silence is what it checks. Auxiliary devices follow the same pattern with their own, shorter
// limit.
void set_mic_num(uint8_t n)
{
    cnt_sys_adv_cfg cfg = sys_cfg_get_adv_cfg_copy();
    cfg.micNum = n;
    cfg.micAlarmDisFlag = 0;
    save_sys_adv_cfg(&cfg);
}

// A stand online with its slots in the given states.
void put_stand(std::initializer_list<eMicCurSate> slots)
{
    auto stub = sys_state_get_charge_stub_st();
    stub->micStubSt = 1;
    stub->micStubId = 77;
    unsigned i = 0;
    for (eMicCurSate s : slots) {
        stub->micSt[i].micOnlineSt = s;
        // The number is never zero, so a slot that was cleared can be told from one that was not.
        // Slots beyond the given list keep what they had.
        stub->micSt[i].micId = 100 + i;
        ++i;
    }
}

// The stand reports itself and its microphones (its link stays up).
void stand_reports()
{
    auto stub = sys_state_get_charge_stub_st();
    stub->stubTimeoutVal = 0;
    // Stand and microphones time out separately, so setting back only the stand's counter would
    // still lose the microphones.
    for (auto& m : stub->micSt) m.timoutVal = 0;
}

aux_dev_info_Typedef aux_dev(const char* id)
{
    aux_dev_info_Typedef d = {};
    snprintf(d.devName, sizeof d.devName, "vx63");
    snprintf(d.devId, sizeof d.devId, "%s", id);
    snprintf(d.version, sizeof d.version, "1.0");
    snprintf(d.platform, sizeof d.platform, "panel");
    return d;
}

bool aux_present(const char* id)
{
    for (uint8_t i = 0; i < CNT_AUX_DEV_MAX; ++i) {
        auto g = cnt_get_aux_dev_info_by_idx(i);
        // An index without a device gives an empty result, which must be ruled out before its id
        // is read.
        if (g && strcmp(g->devId, id) == 0) return true;
    }
    return false;
}

}  // namespace

TEST_F(TickTest, ChargeStandKeepAliveArgument)
{
    struct Row {
        uint8_t version;
        uint8_t enable;
        eOsBool power, onlyAmp;
        uint8_t qm74MicDis;
        const char* call;
    };
    // On version 0 the argument is 1 when the system is enabled and either the room or only the
    // amplifier is on. On version 8 it follows the enable state, or the room power once qm74MicDis
    // is set. The rows for version 8 set those two against each other, so the wrong source gives
    // the wrong argument.
    const Row rows[] = {
        {0, 0, eOS_TRUE, eOS_TRUE, 0, "SendKeepAliveToChargeStub(0x0)"},   // system disabled
        {0, 1, eOS_FALSE, eOS_TRUE, 0, "SendKeepAliveToChargeStub(0x1)"},  // amplifier only
        {0, 1, eOS_TRUE, eOS_FALSE, 0, "SendKeepAliveToChargeStub(0x1)"},
        {0, 1, eOS_FALSE, eOS_FALSE, 0, "SendKeepAliveToChargeStub(0x0)"},
        {8, 1, eOS_FALSE, eOS_FALSE, 0, "SendKeepAliveToChargeStub(0x1)"},  // qm74: the enable state
        {8, 0, eOS_TRUE, eOS_FALSE, 0, "SendKeepAliveToChargeStub(0x0)"},
        {8, 1, eOS_FALSE, eOS_FALSE, 1, "SendKeepAliveToChargeStub(0x0)"},  // qm74: the room power
        {8, 0, eOS_TRUE, eOS_FALSE, 1, "SendKeepAliveToChargeStub(0x1)"},
    };
    // Online: the offline schedule would enable a disabled system.
    SetDevOnLineFlag(eOS_TRUE);
    int i = 0;
    for (const Row& r : rows) {
        board(r.version);
        central_ctrl_set_sys_enable_stat_at_start(r.enable);
        sys_state_set_sys_power(r.power);
        sys_state_set_only_aud_amp_on_flag(r.onlyAmp);
        cnt_sys_adv_cfg cfg = sys_cfg_get_adv_cfg_copy();
        cfg.qm74PwrOffMicDis = r.qm74MicDis;
        save_sys_adv_cfg(&cfg);
        // The argument is part of the compared text: a keep-alive with the other value counts as
        // zero, not as one.
        EXPECT_EQ(count(tick(), r.call), 1) << "row " << i;
        ++i;
    }
    // The flag is global and is put back for the tests that follow.
    SetDevOnLineFlag(eOS_FALSE);
}

TEST_F(TickTest, MissingMicrophoneAlarmSoundsFor29TicksAndClearsWhenAllAreBack)
{
    // Two microphones are expected but only one is charging; the one in use counts as missing from
    // the stand.
    set_mic_num(2);
    sys_state_set_charge_stub_exist_flag(eOS_TRUE);
    put_stand({eMIC_CUR_STATE_CHARGING, eMIC_CUR_STATE_USING});

    // The check first runs on the 30th armed tick.
    for (int i = 1; i < 30; ++i) {
        // Without a report the stand would be dropped on its 30th silent tick, the very tick on
        // which the alarm is due.
        stand_reports();
        ASSERT_EQ(count(tick(), "ResetMicAlarmFile"), 0) << "tick " << i;
    }
    stand_reports();
    std::vector<std::string> calls = tick();
    EXPECT_EQ(count(calls, "ResetMicAlarmFile"), 1);
    // The panel is told twice per alarm, once here when the sound starts and once when it ends.
    EXPECT_EQ(count(calls, "CntCtrlSendAlarmActToPanel"), 1);
    EXPECT_EQ(sys_state_get_mic_alarm_flag(), 1);
    EXPECT_EQ(sys_state_get_mic_alarm_act_flag(), 1);

    // The sound lasts 29 ticks; the alarm stays on.
    for (int i = 1; i < 29; ++i) {
        // These are 28 ticks without a message; the 29th, below, ends the sound.
        stand_reports();
        ASSERT_EQ(count(tick(), "CntCtrlSendAlarmActToPanel"), 0) << "tick " << i;
    }
    stand_reports();
    EXPECT_EQ(count(tick(), "CntCtrlSendAlarmActToPanel"), 1);
    EXPECT_EQ(sys_state_get_mic_alarm_act_flag(), 0);
    EXPECT_EQ(sys_state_get_mic_alarm_flag(), 1);
    stand_reports();
    // Five ticks without another report stay well below the limit for dropping the stand.
    EXPECT_EQ(count(tick(5), "ResetMicAlarmFile"), 0) << "sounds once per missing spell";

    // All microphones back in the stand.
    put_stand({eMIC_CUR_STATE_CHARGING, eMIC_CUR_STATE_CHARGING});
    stand_reports();
    calls = tick();
    EXPECT_EQ(sys_state_get_mic_alarm_flag(), 0);
    // The sound had already ended, so clearing the alarm has nothing to tell the panel.
    EXPECT_EQ(count(calls, "CntCtrlSendAlarmActToPanel"), 0);

    // Powering the room on disarms it; a power-off delays the next check.
    put_stand({eMIC_CUR_STATE_CHARGING, eMIC_CUR_STATE_OFFLINE});
    sys_state_set_sys_power(eOS_TRUE);
    stand_reports();
    EXPECT_EQ(count(tick(), "ResetMicAlarmFile"), 0);
    sys_state_set_sys_power(eOS_FALSE);
    // The delay replaces the first wait of 30 ticks: four ticks pass quietly and the fifth checks
    // again. The alarm was cleared before, so the microphone that is now offline sets it off anew.
    timers().gCntMicAlarmProcDelayTime = 5;
    for (int i = 1; i < 5; ++i) {
        stand_reports();
        ASSERT_EQ(count(tick(), "ResetMicAlarmFile"), 0) << "tick " << i;
    }
    stand_reports();
    EXPECT_EQ(count(tick(), "ResetMicAlarmFile"), 1);
}

TEST_F(TickTest, SilentStandAndMicrophoneGoOfflineAfter30Ticks)
{
    put_stand({eMIC_CUR_STATE_OFFLINE, eMIC_CUR_STATE_CHARGING});
    {
        auto stub = sys_state_get_charge_stub_st();
        // Charge level and charge count get different fates below, so both need a value other than
        // zero.
        stub->micSt[1].micChargeCnt = 9;
        stub->micSt[1].micChargeval = 80;
    }
    // 29 silent ticks are still allowed; the next one drops the stand and the microphone together,
    // each with its own state update.
    EXPECT_EQ(count(tick(29), "PubDeviceStateUpdateToServer(0x8000)"), 0);
    std::vector<std::string> calls = tick();
    EXPECT_EQ(count(calls, "PubDeviceStateUpdateToServer(0x8000)"), 1);
    EXPECT_EQ(count(calls, "PubDeviceStateUpdateToServer(0x10000)"), 1);
    MicStInfo slot;
    {
        auto stub = sys_state_get_charge_stub_st();
        EXPECT_EQ(stub->micStubSt, 0);
        EXPECT_EQ(stub->micStubId, 0u);
        EXPECT_EQ(stub->stubTimeoutVal, 0);
        // A copy is kept so that the checks below do not need the handle, which ends with this
        // block.
        slot = stub->micSt[1];
    }
    EXPECT_EQ(slot.micOnlineSt, eMIC_CUR_STATE_OFFLINE);
    EXPECT_EQ(slot.micId, 0u);
    EXPECT_EQ(slot.micChargeval, 0);
    EXPECT_EQ(slot.micChargeCnt, 9u) << "the charge count survives";
    {
        auto filter = sys_state_get_mic_shake_filter_info();
        // Both the current and the old state are cleared alike. A difference between them is what
        // the filter reports as a change, so clearing only one would lead to a second message.
        for (const MicStInfo* f : {&filter->micCurSt[1], &filter->micOldSt[1]}) {
            EXPECT_EQ(f->micOnlineSt, eMIC_CUR_STATE_OFFLINE);
            EXPECT_EQ(f->micId, 0u);
            EXPECT_EQ(f->micChargeval, 0);
            EXPECT_EQ(f->micChargeCnt, 9u);
        }
    }
    // Already offline: reported once only.
    calls = tick(40);
    EXPECT_EQ(count(calls, "PubDeviceStateUpdateToServer(0x8000)"), 0);
    EXPECT_EQ(count(calls, "PubDeviceStateUpdateToServer(0x10000)"), 0);
}

TEST_F(TickTest, MicrophoneStateIsReportedWhenItsFilterTimeEnds)
{
    {
        auto filter = sys_state_get_mic_shake_filter_info();
        filter->micShakeFilterFlag[2] = 1;
        filter->micShakeFilterTimer[2] = 2;
        // Slot 2 is the only one whose current and old states differ, 50 against 40.
        filter->micCurSt[2].micChargeval = 50;
        filter->micOldSt[2].micChargeval = 40;
        filter->micShakeFilterFlag[3] = 1;  // no change behind this one
        filter->micShakeFilterTimer[3] = 2;
        filter->micShakeFilterFlag[0] = 1;  // armed with 0: ends at once, unchanged
    }
    EXPECT_EQ(count(tick(), "PubDeviceStateUpdateToServer(0x10000)"), 0);
    // Slots 2 and 3 both end on this second tick, but only the changed one causes a report.
    EXPECT_EQ(count(tick(), "PubDeviceStateUpdateToServer(0x10000)"), 1);
    auto filter = sys_state_get_mic_shake_filter_info();
    EXPECT_EQ(filter->micShakeFilterFlag[0] | filter->micShakeFilterFlag[2] | filter->micShakeFilterFlag[3], 0);
    // The reported state becomes the old one, so the same change is not seen again.
    EXPECT_EQ(filter->micOldSt[2].micChargeval, 50);
}

TEST_F(TickTest, SilentAuxiliaryDeviceIsDroppedOnThe15thTick)
{
    aux_dev_info_Typedef talker = aux_dev("2800000001");
    aux_dev_info_Typedef silent = aux_dev("2800000002");
    set_aux_dev_info(&talker);
    set_aux_dev_info(&silent);
    for (int i = 1; i <= 40; ++i) {
        std::vector<std::string> calls = tick();
        bool drop = i == 15;
        // Losing the device sends both messages once, on that tick; the ticks before and after
        // send neither.
        EXPECT_EQ(count(calls, "PubDeviceBaseInfoToServer"), drop ? 1 : 0) << "tick " << i;
        EXPECT_EQ(count(calls, "PubDeviceAuxDevsToServer"), drop ? 1 : 0) << "tick " << i;
        EXPECT_EQ(aux_present("2800000002"), i < 15) << "tick " << i;
        // Announcing every 14 s keeps a device.
        if (i % 14 == 0) cnt_reset_aux_dev_info_times(talker.devId);
    }
    EXPECT_TRUE(aux_present("2800000001"));
}

TEST_F(TickTest, LocalLinkSnapshotIsSentOncePerConnection)
{
    // The list is compared as a whole, so the order counts as much as the presence of each
    // message.
    const std::vector<std::string> snapshot = {
        "PubOpenApiAccountInfoToLocalServer",
        "PubDeviceAllStateToServer",
        "PubDeviceBaseInfoToServer",
        "PubDeviceCfgToServer(0x0)",
        "PubDevQrcodeReqToServer",
        "PubDevOnlineToLocalServer",
        "PubDevStartTypeToLocalServer",
        "PubDevNetCfgToLocalServer",
        "PubRfCfgToServer",
        "PubPowerInterfaceCfgToServer",
        "PubPicUpgradeToLocalServer",
        "PubEleClockCfgToServer",
        "Pub5gMicEqCfgToServer",
        "PubThirdAudCfgToServer",
        "PubThirdRfDevCfgToServer",
        "PubDeviceCfgToServer(0x11)",
        "PubChannNameCfgToServer",
    };
    // Keeps the published messages and the class-over notice; other calls made by the same tick
    // would only disturb the comparison.
    auto pubs = [](const std::vector<std::string>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.rfind("Pub", 0) == 0 || c.rfind("CntCtrlSendClassOver", 0) == 0) out.push_back(c);
        }
        return out;
    };
    EXPECT_TRUE(pubs(tick()).empty());

    gLocalServerConnetcCntStateSendFlag = 1;
    testing::internal::CaptureStdout();
    std::vector<std::string> calls = tick();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pubs(calls), snapshot);
    EXPECT_NE(out.find("gLocalServerConnetcCntStateSendFlag.\n"), std::string::npos);
    // The tick takes the flag down itself, which is why the next two ticks send nothing until a
    // new connection raises it.
    EXPECT_EQ(gLocalServerConnetcCntStateSendFlag.load(), 0);
    EXPECT_TRUE(pubs(tick(2)).empty());

    // With the class-over alarm on, the time left follows.
    sys_state_set_sys_power(eOS_TRUE);
    sys_state_set_class_over_alarm_flag(1);
    timers().gClassOverTime = 0;  // keep the class-over countdown still
    gLocalServerConnetcCntStateSendFlag = 1;
    testing::internal::CaptureStdout();
    calls = pubs(tick());
    testing::internal::GetCapturedStdout();
    // Stops the test on a wrong count: calling back() on an empty list would be undefined.
    ASSERT_EQ(calls.size(), snapshot.size() + 1);
    EXPECT_EQ(calls.back(), "CntCtrlSendClassOverTipsTimeNotifyToLocalServer(0x0)");
}
