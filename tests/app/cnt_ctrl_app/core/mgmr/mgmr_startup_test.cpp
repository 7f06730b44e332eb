// The manager task's start-up actions and the watchdog kick of the tick.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cnt_ctrl_app/core/mgmr_startup.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "tests/app/cnt_ctrl_app/core/mgmr/mgmr_fixture.h"

namespace {

// Runs the manager's start-up against a temporary root and checks what it leaves behind: the
// watchdog descriptor, board outputs, cleared state and the ready flag. set_wdg_setting() writes
// the setting and loads it, which has to happen before startup(), where the device is opened or
// left alone. ticks() then sends timer messages through the dispatcher, and every kick shows up as
// a zero byte in the file or FIFO that takes the device's place.
const char* const kWdgSetting = "/opt/smp86xx/watchdog";
const char* const kWdgDevice = "/dev/watchdog";

class MgmrStartupTest : public MgmrTest {
   protected:
    void set_wdg_setting(const char* digit)
    {
        root_.write(kWdgSetting, digit);
        testing::internal::CaptureStdout();
        load_wdg_enable();
        testing::internal::GetCapturedStdout();
    }

    // Returns the captured log for the tests to search. GoogleTest allows one stdout capture at a
    // time, so neither this nor ticks() may be called inside another capture.
    std::string startup()
    {
        testing::internal::CaptureStdout();
        mgmr_task_startup(false);
        return testing::internal::GetCapturedStdout();
    }

    // Dispatches n ticks with the real tick handler.
    void ticks(int n)
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i) {
            OwnedMsg m(eSVC_MSG_TYPE_WATCHDOG_TIME, eMSG_SRC_TYPE_TIMER);
            EXPECT_NE(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_INVALID);
        }
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(MgmrStartupTest, WatchdogOnGetsOneZeroBytePerTick)
{
    set_wdg_setting("1");
    // An empty regular file serves as the device, so the kicks collect in it and can be read back.
    root_.write(kWdgDevice, "");
    EXPECT_NE(startup().find("watchdog enabled "), std::string::npos);
    EXPECT_GE(cnt_mgmr().wdg_fd, 0);
    ticks(3);
    // The count constructor is needed because a literal of zero bytes would end at its first one
    // and compare as empty.
    EXPECT_EQ(root_.read(kWdgDevice), std::string(3, '\0'));
}

TEST_F(MgmrStartupTest, WatchdogFifoIsKickedToo)
{
    set_wdg_setting("1");
    mkdir(root_.at("/dev").c_str(), 0755);
    ASSERT_EQ(mkfifo(root_.at(kWdgDevice).c_str(), 0600), 0);
    startup();
    ticks(2);
    char buf[8] = {};
    // The bytes are read back through the manager's own descriptor, so it has to be open for
    // reading as well as writing. The buffer has room for 8, so a third kick would show in the
    // result.
    EXPECT_EQ(read(cnt_mgmr().wdg_fd, buf, sizeof buf), 2);
}

// Descriptor 0 is a descriptor like any other.
TEST_F(MgmrStartupTest, WatchdogOnDescriptorZeroIsKicked)
{
    root_.write(kWdgDevice, "");
    // Keeps a copy of the real stdin, because dup2() below puts the watchdog file in its place on
    // descriptor 0.
    const int saved = dup(0);
    const int fd = open(root_.at(kWdgDevice).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 0), 0);
    close(fd);
    cnt_mgmr().wdg_fd = 0;
    cnt_wdg_kick();
    // The manager lets go of descriptor 0 before stdin is put back, so a later kick cannot write
    // into it.
    cnt_mgmr().wdg_fd = -1;
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(root_.read(kWdgDevice), std::string(1, '\0'));
}

TEST_F(MgmrStartupTest, WatchdogOffOpensNothing)
{
    set_wdg_setting("0");
    root_.write(kWdgDevice, "");
    EXPECT_EQ(startup().find("watchdog"), std::string::npos);
    EXPECT_EQ(cnt_mgmr().wdg_fd, -1);
    ticks(3);
    EXPECT_EQ(root_.read(kWdgDevice), "");
}

TEST_F(MgmrStartupTest, MissingWatchdogIsReportedAndTheManagerRunsOn)
{
    set_wdg_setting("1");
    // Cleared first, so the 1 read below must come from the start-up, which has to finish although
    // the device is missing.
    sys_state_set_sys_ready_state(eOS_FALSE);
    EXPECT_NE(startup().find("Error:  FATAL Error! Can not open watchdog\n\r"), std::string::npos);
    EXPECT_EQ(cnt_mgmr().wdg_fd, -1);
    EXPECT_EQ(sys_state_get_sys_ready_state(), 1);
    ticks(2);
    OwnedMsg m(eSVC_MSG_TYPE_OPEN_HDBT_PRJ);
    EXPECT_EQ(CntCtrlRcvMsgProc(m.msg), eMGMR_DISPATCH_PUBLISHED);
}

TEST_F(MgmrStartupTest, OutputsAndStateAcrossBoards)
{
    struct Case {
        const char* what;
        uint8_t boardVersion;
        int projPwr;    // output 8
        int monVgaOut;  // output 3
    } cases[] = {
        {"old board", 0, 0, 0},
        {"qm74 box", 8, 1, 0},
        {"all-in-one PC v2", 5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest calls SetUp and TearDown once per test, so the loop renews the fixture by
        // hand for each board. The first pass takes down what GoogleTest set up, and GoogleTest
        // takes down the last one.
        TearDown();
        SetUp();
        set_wdg_setting("0");
        CntSetBoardVersion(c.boardVersion);
        // The values from here to the MA output are the opposite of what start-up should leave, so
        // an action that is skipped shows up as a failure.
        SetCntGpioOut(eGPIO_OUT_TYPE_SYSTEM_RUN_LED, 1);
        sys_state_set_sys_ready_state(eOS_FALSE);
        sys_state_set_qrcode("https://qr", 10);
        cnt_mgmr().RfDevCloseLinkTimer[31] = 9;
        cnt_mgmr().gIoHighEventCtrlInfo.curEnFlag = 1;
        SetCntGpioOut(eGPIO_OUT_TYPE_MA, 1);
        mgmr_calls().clear();
        startup();
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_SYSTEM_RUN_LED), 0);
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_PROJ_PWR), c.projPwr);
        EXPECT_EQ(sim_board().gpio_level(eGPIO_OUT_TYPE_MON_VGA_OUT_CTRL), c.monVgaOut);
        char qr[MGMR_QRCODE_LEN + 1];
        EXPECT_EQ(sys_state_get_qrcode(qr, sizeof qr), 0u);
        EXPECT_EQ(cnt_mgmr().RfDevCloseLinkTimer[31], 0u);
        EXPECT_EQ(cnt_mgmr().gIoHighEventCtrlInfo.curEnFlag, 0);
        // The report counter has no single expected value; anything from 60 to 69 passes.
        EXPECT_GE(cnt_mgmr().cntReportPwrStCount, 60u);
        EXPECT_LE(cnt_mgmr().cntReportPwrStCount, 69u);
        EXPECT_EQ(sys_state_get_sys_ready_state(), 1);
        // The decoder board's power goes off first; the all-in-one PC has none.
        const std::vector<std::string> calls = mgmr_calls();
        const bool decoderOff = !calls.empty() && calls.front() == out(eGPIO_OUT_TYPE_MA, 0);
        EXPECT_EQ(decoderOff, c.boardVersion != 5) << mgmr_calls_joined();
        const bool qm74 = c.boardVersion == 8;
        EXPECT_EQ(mgmr_calls_joined().find("CntCtrlSetLed(10,1)") != std::string::npos, qm74);
        if (qm74) {
            EXPECT_EQ(sys_state_get_mic_state(), eOS_TRUE);
        }
    }
}

TEST_F(MgmrStartupTest, StoredShieldStateAndLockPolarity)
{
    set_wdg_setting("0");
    // The shield device on the screen interface (output SCR_UP).
    const cnt_power_interface_cfg ifs = {1, ePOWER_INTERFACE_SHIELD_DEVICE, 1};
    save_power_interface_cfg(&ifs);
    struct Case {
        uint8_t shield;
        int before;
        const char* change;  // null: the output is left
    } cases[] = {{1, 0, "out 9=1"}, {0, 1, "out 9=0"}, {2, 1, nullptr}};
    for (const Case& c : cases) {
        save_shield_device_state(c.shield);
        SetCntGpioOut(eGPIO_OUT_TYPE_SCR_UP, c.before);
        // Cleared after the output is preset, so the search below sees calls made by the start-up
        // alone.
        mgmr_calls().clear();
        startup();
        const std::string calls = mgmr_calls_joined();
        EXPECT_EQ(calls.find("out 9=") != std::string::npos, c.change != nullptr) << calls;
        // The row with a null change has no text to look for, and passing null to find() would be
        // undefined.
        if (c.change != nullptr) {
            EXPECT_NE(calls.find(c.change), std::string::npos) << calls;
        }
    }

    cnt_sys_adv_cfg adv = sys_cfg_get_adv_cfg_copy();
    adv.elelockLevel = 1;
    save_sys_adv_cfg(&adv);
    startup();
    EXPECT_EQ(cnt_mgmr().timers.ExtLockPwrTimer, 2u);
    EXPECT_EQ(sys_state_get_lock_state(), 1);
}

}  // namespace
