// Settings messages: records checked, saved and applied, and what a record of
// the wrong length does.
#include <sys/stat.h>

#include <cstring>

#include "app/cnt_ctrl_app/devices/panel_led.h"
#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_net_room.h"
#include "app/cnt_ctrl_app/store/cfg_rf_link.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "app/cnt_ctrl_app/store/huawei_screen_cfg.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

// Sends settings records through CntCtrlRcvMsgProc and checks what was stored, what was printed
// and which calls followed. bytes_of turns a record into a payload, cut or padded on request, and
// MgmrCfgTest::dispatch sends it and keeps the printed text in out_. The tests store a known
// setting first, send a changed record and then read the setting back from memory or from its
// file. Some handlers answer a short record with SHORT, others with DONE and an error text of
// their own, so the tests look at both the result and the text. The last test works on the Huawei
// screen file directly, without the dispatcher.
template <typename T>
std::vector<uint8_t> bytes_of(const T& rec, size_t size = sizeof(T))
{
    // A size below the record cuts its end off and a larger one leaves zeros behind it, which
    // gives the tests their short and overlong payloads.
    std::vector<uint8_t> d(size, 0);
    memcpy(d.data(), &rec, std::min(size, sizeof(T)));
    return d;
}

class MgmrCfgTest : public MgmrTest {
   protected:
    eMgmrDispatchResult dispatch(uint16_t type, const std::vector<uint8_t>& data, uint16_t src = eMSG_SRC_TYPE_NET)
    {
        OwnedMsg m(type, src, data);
        // The capture covers only the handler, so out_ can be compared with the exact text.
        testing::internal::CaptureStdout();
        const eMgmrDispatchResult r = CntCtrlRcvMsgProc(m.msg);
        out_ = testing::internal::GetCapturedStdout();
        return r;
    }
    // Output of the latest dispatch only; the next call replaces it, so check it before sending
    // again.
    std::string out_;
};

TEST_F(MgmrCfgTest, AdvancedSettingsKeepTheStoredMicNumberAndRefuseAShortRecord)
{
    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    // A known stored number, so that the refusal below has a value to fall back on.
    adv.micNum = 1;
    save_sys_adv_cfg(&adv);

    cnt_sys_adv_cfg next = adv;
    // 5 is refused as a microphone number, but only that field: the record is still saved with the
    // stored number 1, and the delay of 7 gets through.
    next.micNum = 5;
    next.classOverDelay = 7;
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_ADV_CFG, bytes_of(next)), eMGMR_DISPATCH_PUBLISHED);
    // Position 0 means that the output starts with this text; more may follow it.
    EXPECT_EQ(out_.find("Error:  mic number is not valid!!!\n"), 0u) << out_;
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().micNum, 1);
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().classOverDelay, 7);

    // Short: the error text and nothing saved; longer: applied from its first bytes.
    next.micNum = 2;
    next.classOverDelay = 9;
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_ADV_CFG, bytes_of(next, 255)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(out_, "Error:  Tht system advantage config is invalid!!!\n");
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().classOverDelay, 7);
    // The overlong record prints the same error as the short one, yet it is applied and published,
    // so the text alone does not mean a refusal.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_ADV_CFG, bytes_of(next, 300)), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(out_.find("Error:  Tht system advantage config is invalid!!!\n"), 0u);
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().classOverDelay, 9);
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().micNum, 2);
}

// A qm74 box, enabled and off: its microphone follows a changed power-off
// microphone setting; other boards and an unchanged setting leave it.
TEST_F(MgmrCfgTest, Qm74MicrophoneFollowsItsPowerOffSetting)
{
    constexpr uint8_t kQm74Board = 8;
    // The decoder board's power goes off (output MA), then the LED follows.
    const std::string decoderOff = out(eGPIO_OUT_TYPE_MA, 0);
    // Both directions switch the output off first; they differ only in the LED value, 1 when the
    // flag goes from 1 to 0 and 0 when it goes from 0 to 1.
    const std::string micOn = decoderOff + ",CntCtrlSetLed(" + std::to_string(LED_MIC_STATE) + ",1)";
    const std::string micOff = decoderOff + ",CntCtrlSetLed(" + std::to_string(LED_MIC_STATE) + ",0)";
    struct Case {
        uint8_t board;
        uint8_t oldFlag, newFlag;
        bool micBefore;
        std::string calls;  // before the publication
        bool micAfter;
    } cases[] = {
        {kQm74Board, 1, 0, false, micOn, true},
        {kQm74Board, 0, 1, true, micOff, false},
        {kQm74Board, 1, 1, false, "", false},
        {0, 1, 0, false, "", false},
    };
    // Two rows change the flag on the qm74 board; the third keeps the flag and the fourth changes
    // it on another board, and both of these must cause nothing but the publication.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + " " + std::to_string(c.oldFlag) + "->" + std::to_string(c.newFlag));
        CntSetBoardVersion(c.board);
        central_ctrl_set_sys_enable_stat(1);
        sys_state_set_sys_power(eOS_FALSE);
        sys_state_set_mic_state(c.micBefore ? eOS_TRUE : eOS_FALSE);
        cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
        adv.micNum = 0;
        adv.qm74PwrOffMicDis = c.oldFlag;
        save_sys_adv_cfg(&adv);
        // A running delay makes the effect visible: a microphone change clears it to 0, otherwise
        // the 5 stays.
        cnt_mgmr().timers.gMicOpenDelayTime = 5;
        // The output starts at 1 so that switching it off counts as a change and is recorded.
        SetCntGpioOut(eGPIO_OUT_TYPE_MA, 1);
        // Forgets what the preparation itself recorded; only calls of the dispatch may be
        // compared.
        mgmr_calls().clear();

        adv.qm74PwrOffMicDis = c.newFlag;
        EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_ADV_CFG, bytes_of(adv)), eMGMR_DISPATCH_PUBLISHED);
        // The comma is added only when calls come before the publication, so an empty list gives
        // the publication alone.
        EXPECT_EQ(mgmr_calls_joined(), c.calls + (c.calls.empty() ? "" : ",") + "PubDeviceAllStateToServer");
        EXPECT_EQ(sys_state_get_mic_state(), c.micAfter ? eOS_TRUE : eOS_FALSE);
        EXPECT_EQ(cnt_mgmr().timers.gMicOpenDelayTime, c.calls.empty() ? 5u : 0u);
    }
}

TEST_F(MgmrCfgTest, ElectricClockSettingTakesOnlyItsField)
{
    const cnt_sys_adv_cfg before = sys_cfg_get_adv_cfg_copy();
    cnt_sys_adv_cfg next = before;
    // Flipped from the stored value, so the test holds whichever state the defaults start in.
    next.elecClockDisFlag = before.elecClockDisFlag == 0 ? 1 : 0;
    // Changed on purpose as a counter-check: a handler that saved the whole record would move this
    // delay by 3.
    next.classOverDelay = static_cast<uint8_t>(before.classOverDelay + 3);
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_ELE_CLOCK_CFG, bytes_of(next), eMSG_SRC_TYPE_MQTT), eMGMR_DISPATCH_PUBLISHED);
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().elecClockDisFlag, next.elecClockDisFlag);
    EXPECT_EQ(sys_cfg_get_adv_cfg_copy().classOverDelay, before.classOverDelay);
}

TEST_F(MgmrCfgTest, MainSettingsKeepTheEnableStateAndAwaitTheWriteBack)
{
    central_ctrl_set_sys_enable_stat(1);
    // Writes out what is still pending, so that the pending flag checked below can only come from
    // the messages of this test.
    while (flush_cfg_eeprom() == 1) {
    }
    central_ctrl_cfg cfg = sys_cfg_get_sys_cfg_copy();
    snprintf(cfg.name, sizeof cfg.name, "%s", "room 101");
    cfg.system_cfg = 0x20;  // power option 2, enable bit clear
    // One record too short: it is dropped before anything is stored, so no write-back becomes
    // pending.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_CFG, bytes_of(cfg, 479)), eMGMR_DISPATCH_SHORT);
    EXPECT_EQ(sys_cfg_write_back_pending(), 0);

    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_SYS_CFG, bytes_of(cfg)), eMGMR_DISPATCH_DONE);
    const central_ctrl_cfg now = sys_cfg_get_sys_cfg_copy();
    EXPECT_STREQ(now.name, "room 101");
    // The 0x20 of the record keeps its power option, and the enable bit 0x01 comes from the stored
    // state, although the record had it clear.
    EXPECT_EQ(now.system_cfg, 0x21);
    // The new settings are live in memory at once, while the write to the EEPROM still waits for a
    // flush.
    EXPECT_EQ(sys_cfg_write_back_pending(), 1);
}

TEST_F(MgmrCfgTest, RecorderSettingsZeroTheSyncValueAndStopTheEmbeddedRecorder)
{
    cnt_rec_dev_cfg rec{};
    // Stored as enabled first, because the recorder is stopped on the change from 1 to 0.
    rec.recEnFlag = 1;
    save_sys_third_rec_cfg(&rec);
    rec.recEnFlag = 0;
    // A value from the sender must not survive: both the live record and the file have to show 0.
    rec.syncVal = 99;
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_THRD_REC_CFG, bytes_of(rec)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(mgmr_calls_joined(), "ProcCntRecActReq(1)");
    EXPECT_EQ(sys_cfg_get_third_rec_cfg()->syncVal, 0u);
    const std::string file = root_.read(REC_PATH_THIRD_REC);
    ASSERT_EQ(file.size(), sizeof rec);
    // The sync value is the last four bytes of the file, at offset 1020.
    EXPECT_EQ(file.substr(1020), std::string(4, '\0'));

    mgmr_calls().clear();
    // This handler reports a short record by its own text and ends as DONE, not as SHORT.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_THRD_REC_CFG, bytes_of(rec, 1000)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(out_, "Error:  Tht system third recoder config is invalid!!!\n");
    EXPECT_EQ(mgmr_calls_joined(), "");
}

// Records of a fixed length with an error text: a short one saves nothing.
TEST_F(MgmrCfgTest, ShortRecordsWithTheirOwnTextAreRefused)
{
    struct Case {
        uint16_t type;
        size_t size;
        const char* text;
        const char* file;
    } cases[] = {
        {eSVC_MSG_TYPE_POWER_INTERFACE_CFG, 3, "Error:  The power interface config is invalid!!!\n",
         REC_PATH_POWER_INTF},
        {eSVC_MSG_TYPE_SET_RF_LINK_CFG, 104, "Error:  Tht system rf link config is invalid!!!\n", REC_PATH_RF_LINK},
        {eSVC_MSG_TYPE_SET_5G_MIC_CFG, 55, "Error:  Tht 5G mic config is invalid!!!\n", REC_PATH_5G_MIC},
    };
    // Each row sends one byte too few first and the exact size after it, so the limit is checked
    // from both sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string before = root_.read(c.file);
        // Filled with ones, so that a wrongly saved record would differ from the earlier file
        // content.
        EXPECT_EQ(dispatch(c.type, std::vector<uint8_t>(c.size - 1, 1)), eMGMR_DISPATCH_DONE);
        EXPECT_EQ(out_, c.text);
        EXPECT_EQ(root_.read(c.file), before);
        // Only SHORT is ruled out here; whether the type also publishes is left open.
        EXPECT_NE(dispatch(c.type, std::vector<uint8_t>(c.size, 1)), eMGMR_DISPATCH_SHORT);
        // The payload is stored byte for byte, with nothing added or dropped.
        EXPECT_EQ(root_.read(c.file), std::string(c.size, '\1'));
    }
}

TEST_F(MgmrCfgTest, PowerInterfaceSwitchesOffOnlyTheOutputsWhoseTypeChanges)
{
    const cnt_power_interface_cfg cur = {1, 1, 1};
    save_power_interface_cfg(&cur);
    // All three extended powers are on in the state, so any of them that is wrongly switched off
    // shows up.
    for (uint8_t i = 0; i < 3; ++i) sys_state_set_extend_dev_power(i, eOS_TRUE);
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 1);
    mgmr_calls().clear();
    const cnt_power_interface_cfg next = {1, 3, 1};  // a shield device on the screen interface
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_POWER_INTERFACE_CFG, bytes_of(next)), eMGMR_DISPATCH_PUBLISHED);
    // Extended power 2 (the screen interface) goes off.
    const std::string screenOff = out(eGPIO_OUT_TYPE_SCR_UP, 0) + ",PubDeviceAllStateToServer";
    EXPECT_EQ(mgmr_calls_joined(), screenOff);
    EXPECT_EQ(sys_state_get_extend_dev_power(0), eOS_TRUE);
    EXPECT_EQ(sys_state_get_extend_dev_power(1), eOS_TRUE);
    EXPECT_EQ(sys_cfg_get_power_interface_cfg()->screenPowerInterface, 3);
    // The shield state follows extended power 2, switched off just before.
    EXPECT_EQ(sys_cfg_get_shield_device_state(), 0);

    // Back to no shield device: the main interface changes, state 2.
    const cnt_power_interface_cfg none = {1, 1, 2};
    // The first message left this output at 0; it is raised again so that the second switch-off is
    // recorded too.
    SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, 1);
    mgmr_calls().clear();
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_POWER_INTERFACE_CFG, bytes_of(none)), eMGMR_DISPATCH_PUBLISHED);
    // The test raised only the screen output, so that is the one change recorded; the main
    // interface shows in the state of extended power 1 below.
    EXPECT_EQ(mgmr_calls_joined(), screenOff);
    EXPECT_EQ(sys_state_get_extend_dev_power(1), eOS_FALSE);
    EXPECT_EQ(sys_cfg_get_shield_device_state(), 2);
}

TEST_F(MgmrCfgTest, ClassTypeOtherThanMultiScreenClearsTheSameDisplayMode)
{
    sys_state_set_multi_sceen_class_same_disp_flag(eOS_TRUE);
    cnt_smart_class_cfg sc{};
    sc.clasType = eCLASS_TYPE_MULTI_SCREENS_CLASS;
    // The stored class type has to be multi-screen for the next message to be a change away from
    // it.
    save_smart_class_cfg(&sc);
    sc.clasType = eCLASS_TYPE_SMART_CLASS;
    // Leaving the multi-screen class clears the same-display flag and puts its LED out, without
    // publishing.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_CLASS_TYPE_CFG, bytes_of(sc)), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_cfg_get_class_type(), eCLASS_TYPE_SMART_CLASS);
    EXPECT_EQ(sys_state_get_multi_sceen_class_same_disp_flag(), eOS_FALSE);
    EXPECT_EQ(mgmr_calls_joined(), "CntCtrlSetLed(" + std::to_string(LED_SAME_DISP) + ",0)");
}

TEST_F(MgmrCfgTest, ElectricClockModeWithoutCommandChangesNothing)
{
    // All zeros at first, so the command count at offset 40 is 0 while time and mode are already
    // filled in.
    std::vector<uint8_t> d(sizeof(tSvcEleClockModeMsg), 0);
    d[32] = 0x10;  // time 0x2010 little-endian
    d[33] = 0x20;
    d[36] = 3;  // mode
    const tEleClockMode before = *sys_state_get_ele_clock_mode();
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE, d), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_ele_clock_mode()->mode, before.mode);
    EXPECT_EQ(sys_state_get_ele_clock_mode()->time, before.time);
    // Same payload with only the count raised: time and mode are now taken over, so the count is
    // what decides. The result is DONE either way.
    d[40] = 1;  // cmdNum
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_ELE_CLOCK_MODE, d), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(sys_state_get_ele_clock_mode()->mode, 3);
    EXPECT_EQ(sys_state_get_ele_clock_mode()->time, 0x2010u);
}

TEST_F(MgmrCfgTest, CommonConfigRequestNeedsJsonWithAConfigType)
{
    // Turns the text into payload bytes without a terminating zero.
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Three stages: text that does not parse, JSON without configType, and a request that names
    // one. Each failure has its own message, and the accepted request prints nothing.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SRV_GET_COMM_CFG, text("{not json")), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(out_, "Error:  can't get parsed json object in function:proc_srv_get_common_cfg\n");
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SRV_GET_COMM_CFG, text("{\"kind\":1}")), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(out_, "Error:  No config type in function:proc_srv_get_common_cfg\n");
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SRV_GET_COMM_CFG, text("{\"configType\":\"RecorderCfg\"}")), eMGMR_DISPATCH_DONE);
    EXPECT_EQ(out_, "");
}

TEST_F(MgmrCfgTest, ScreenSettingsAreSavedPrivateAndPrintedWithoutThePassword)
{
    huaWeiScreenCfgInfo_t scr{};
    snprintf(scr.userName, sizeof scr.userName, "%s", "admin");
    snprintf(scr.passWord, sizeof scr.passWord, "%s", "s3cret-pw");
    scr.isPwrCtrl = 1;
    scr.screenNum = 1;
    scr.otherCfg[0].scrId = 1;
    scr.otherCfg[0].isCtrl = 1;
    scr.otherCfg[0].ip = 0xC0A80164;
    scr.otherCfg[1].ip = 0x0A000001;

    // One byte below the record size of 84. No file existed before, so its absence proves that
    // nothing was saved.
    EXPECT_EQ(dispatch(eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG, bytes_of(scr, 83)), eMGMR_DISPATCH_SHORT);
    EXPECT_FALSE(std::ifstream(root_.at(REC_PATH_HUAWEI_SCREEN)).good());

    // Two message types lead to the same saving and printing. screenNum sets how many otherCfg
    // lines are printed; numbers appear in hex without leading zeros, so 0x0A000001 is printed as
    // a000001.
    const struct {
        uint16_t type;
        uint8_t screenNum;
        const char* out;
    } cases[] = {
        {eSVC_MSG_TYPE_SET_HUAWEI_SCR_CFG, 1,
         "huawei screen cfg: isPwrCtrl:1, userName:admin, screenNum:1\n"
         "otherCfg:scrId:1, isCtrl:1, ip:c0a80164\n"},
        {eSVC_MSG_TYPE_SET_HUAWEI_SCREEN_CFG, 2,
         "huawei screen cfg: isPwrCtrl:1, userName:admin, screenNum:2\n"
         "otherCfg:scrId:1, isCtrl:1, ip:c0a80164\n"
         "otherCfg:scrId:0, isCtrl:0, ip:a000001\n"},
    };
    for (const auto& c : cases) {
        scr.screenNum = c.screenNum;
        EXPECT_EQ(dispatch(c.type, bytes_of(scr)), eMGMR_DISPATCH_DONE);
        // Then the published settings, password masked.
        EXPECT_EQ(out_.substr(0, strlen(c.out)), c.out);
        EXPECT_NE(out_.find("{ \"primative\": \"HuaWeiScrConfig\", \"isPwrCtrl\": 1, \"userName\": \"admin\", "
                            "\"passWord\": \"********\""),
                  std::string::npos)
            << out_;
        EXPECT_EQ(out_.find("s3cret-pw"), std::string::npos) << out_;
        // The file holds the complete record with the password in clear, unlike the output, which
        // is why the mode check below matters.
        EXPECT_EQ(root_.read(REC_PATH_HUAWEI_SCREEN), std::string(reinterpret_cast<const char*>(&scr), sizeof scr));
        struct stat st {};
        ASSERT_EQ(stat(root_.at(REC_PATH_HUAWEI_SCREEN).c_str(), &st), 0);
        // The mask drops the file type bits and leaves only the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const huaWeiScreenCfgInfo_t live = sys_cfg_get_huawei_screen_cfg();
        EXPECT_EQ(memcmp(&scr, &live, sizeof scr), 0);
    }
}

TEST(HuaweiScreenCfgFile, LoadCreatesAZeroFileAndAWiderModeIsNarrowed)
{
    TempBoardRoot root;
    testing::internal::CaptureStdout();
    load_huawei_screen_cfg();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Loading without a file creates one of full record size, all zeros, and prints no error.
    EXPECT_EQ(root.read(REC_PATH_HUAWEI_SCREEN), std::string(84, '\0'));
    EXPECT_EQ(sys_cfg_get_huawei_screen_cfg().screenNum, 0);

    // A file left readable by others becomes private on the next save.
    huaWeiScreenCfgInfo_t scr{};
    scr.screenNum = 2;
    root.write(REC_PATH_HUAWEI_SCREEN, std::string(reinterpret_cast<const char*>(&scr), sizeof scr), 0644);
    // Loading accepts the wider mode and takes the content over; the mode is corrected only by the
    // save that follows.
    load_huawei_screen_cfg();
    EXPECT_EQ(sys_cfg_get_huawei_screen_cfg().screenNum, 2);
    scr.screenNum = 1;
    EXPECT_EQ(save_huawei_screen_cfg(reinterpret_cast<const uint8_t*>(&scr)), 0);
    struct stat st {};
    ASSERT_EQ(stat(root.at(REC_PATH_HUAWEI_SCREEN).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(sys_cfg_get_huawei_screen_cfg().screenNum, 1);
}

}  // namespace
