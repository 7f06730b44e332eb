#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

TEST(BoardPath, PrefixesBoardRootAndRefusesToRunWithoutIt)
{
    TempBoardRoot root;
    EXPECT_EQ(board_root_check(), 0);
    EXPECT_EQ(board_path("/opt/smp86xx/devcfg"), root.path() + "/opt/smp86xx/devcfg");
    EXPECT_EQ(board_mkdirs("/opt/log"), 0);
    struct stat st;
    EXPECT_EQ(stat(root.at("/opt/log").c_str(), &st), 0);

    unsetenv("BOARD_ROOT");
    testing::internal::CaptureStdout();
    EXPECT_EQ(board_root_check(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  BOARD_ROOT is not set\n");
    setenv("BOARD_ROOT", "", 1);
    EXPECT_EQ(board_root_check(), -1);
}

TEST(SysAction, ActionsAreLoggedNotCarriedOut)
{
    TempBoardRoot root;
    EXPECT_EQ(sys_action_reboot(), 0);
    EXPECT_EQ(sys_action_settimeofday(1700000000), 0);
    EXPECT_EQ(sys_action_telnetd(true), 0);
    EXPECT_EQ(sys_action_telnetd(false), 0);
    EXPECT_EQ(root.read("/run/actions.log"), "reboot\nsettimeofday 1700000000\ntelnetd\npkill telnetd\n");
}

TEST(ProcRun, RunsArgumentVectorsWithoutAShell)
{
    TempBoardRoot root;
    std::string out;
    EXPECT_EQ(proc_run({"echo", "a b", "$HOME;touch " + root.at("/pwned")}, &out), 0);
    EXPECT_EQ(out, "a b $HOME;touch " + root.at("/pwned") + "\n");
    struct stat st;
    EXPECT_NE(stat(root.at("/pwned").c_str(), &st), 0);

    EXPECT_EQ(proc_run({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(proc_run({"/no/such/program"}), -1);
    EXPECT_EQ(proc_run({}), -1);
    // A child that outlives its time-out is killed.
    EXPECT_EQ(proc_run({"sleep", "5"}, nullptr, 100), -1);
    EXPECT_EQ(proc_run({"sh", "-c", "echo x; sleep 5"}, &out, 200), -1);
}

TEST(Secrets, ReadsNameValueLinesOnce)
{
    TempBoardRoot root;
    root.write("/opt/smp86xx/config/secrets", "# dev values\nmd5_salt=TestSalt12345\r\nmqtt_password=a=b\nbroken\n",
               0600);
    secret_reload();
    std::string v;
    ASSERT_EQ(secret_get("md5_salt", &v), 0);
    EXPECT_EQ(v, "TestSalt12345");
    ASSERT_EQ(secret_get("mqtt_password", &v), 0);
    EXPECT_EQ(v, "a=b");
    EXPECT_EQ(secret_get("broken", &v), -1);
    EXPECT_EQ(secret_get("mqtt_user", &v), -1);

    // Read once: a changed file is seen only after a reload.
    root.write("/opt/smp86xx/config/secrets", "md5_salt=Other\n", 0600);
    ASSERT_EQ(secret_get("md5_salt", &v), 0);
    EXPECT_EQ(v, "TestSalt12345");
    secret_reload();
    ASSERT_EQ(secret_get("md5_salt", &v), 0);
    EXPECT_EQ(v, "Other");
    secret_reload();
}

TEST(SysClock, ManualClockReplacesTheRealOne)
{
    uint64_t before = sys_clock().mono_ms();
    ManualClock manual;
    manual.set_mono_ms(5);
    manual.set_wall(1700000000);
    sys_clock_set(&manual);
    manual.advance_ms(20);
    EXPECT_EQ(sys_clock().mono_ms(), 25u);
    EXPECT_EQ(sys_clock().wall_s(), 1700000000);
    sys_clock_set(nullptr);
    EXPECT_GE(sys_clock().mono_ms(), before);
}

TEST(BoardPath, WithoutBoardRootNothingReachesTheHost)
{
    unsetenv("BOARD_ROOT");
    EXPECT_FALSE(board_root_set());
    EXPECT_EQ(board_path("/run/actions.log").rfind("/dev/null/", 0), 0u);
    EXPECT_EQ(sys_action_reboot(), -1);
    EXPECT_EQ(board_mkdirs("/opt/log"), -1);
}
