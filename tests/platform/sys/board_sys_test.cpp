/*
 * Tests the layer between the programs and the board's system: paths, logged system actions, child
 * processes, secrets, the clock, the instance lock and the lookup of a port's holder. Files are
 * reached through BOARD_ROOT, which a TempBoardRoot points at a directory of its own for the
 * length of a test. The environment, the secrets already read and the installed clock belong to
 * the whole process, so tests set them up first and put them back where a later test could notice.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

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
    // The error goes to standard output, so that is what has to be captured.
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
    // Each action appends one line in the order of the calls; switching telnetd off is logged as
    // the pkill it stands for.
    EXPECT_EQ(root.read("/run/actions.log"), "reboot\nsettimeofday 1700000000\ntelnetd\npkill telnetd\n");
}

TEST(ProcRun, RunsArgumentVectorsWithoutAShell)
{
    TempBoardRoot root;
    std::string out;
    // The variable and the semicolon reach echo as plain text. Had a shell read them, the touch
    // would have made the file that the stat below looks for.
    EXPECT_EQ(proc_run({"echo", "a b", "$HOME;touch " + root.at("/pwned")}, &out), 0);
    EXPECT_EQ(out, "a b $HOME;touch " + root.at("/pwned") + "\n");
    struct stat st;
    EXPECT_NE(stat(root.at("/pwned").c_str(), &st), 0);

    // The child's exit code is handed through; -1 is kept for a program that cannot be started, an
    // empty vector or a time-out.
    EXPECT_EQ(proc_run({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(proc_run({"/no/such/program"}), -1);
    EXPECT_EQ(proc_run({}), -1);
    // A child that outlives its time-out is killed.
    EXPECT_EQ(proc_run({"sleep", "5"}, nullptr, 100), -1);
    // Output that came before the time-out does not turn the result into a success.
    EXPECT_EQ(proc_run({"sh", "-c", "echo x; sleep 5"}, &out, 200), -1);
}

TEST(Secrets, ReadsNameValueLinesOnce)
{
    TempBoardRoot root;
    // Covers a comment, a line ending in CR LF, a value that contains an equals sign and a line
    // without one. The name ends at the first equals sign, so mqtt_password is "a=b", and the CR
    // is not part of the salt.
    root.write("/opt/smp86xx/config/secrets", "# dev values\nmd5_salt=TestSalt12345\r\nmqtt_password=a=b\nbroken\n",
               0600);
    // The values are kept for the whole process, so those read by an earlier test have to be
    // dropped first.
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
    // Drops this test's values, so that a later test does not find them.
    secret_reload();
}

TEST(SysClock, ManualClockReplacesTheRealOne)
{
    // Taken from the real clock, to compare with once it is back.
    uint64_t before = sys_clock().mono_ms();
    ManualClock manual;
    manual.set_mono_ms(5);
    manual.set_wall(1700000000);
    sys_clock_set(&manual);
    manual.advance_ms(20);
    // The 5 set plus the 20 advanced.
    EXPECT_EQ(sys_clock().mono_ms(), 25u);
    EXPECT_EQ(sys_clock().wall_s(), 1700000000);
    // The clock was installed by pointer, so it is taken out before manual goes out of scope.
    sys_clock_set(nullptr);
    EXPECT_GE(sys_clock().mono_ms(), before);
}

TEST(BoardPath, WithoutBoardRootNothingReachesTheHost)
{
    unsetenv("BOARD_ROOT");
    EXPECT_FALSE(board_root_set());
    // /dev/null is not a directory, so no path below it can be opened or created. rfind from
    // position 0 tests for the prefix.
    EXPECT_EQ(board_path("/run/actions.log").rfind("/dev/null/", 0), 0u);
    EXPECT_EQ(sys_action_reboot(), -1);
    EXPECT_EQ(board_mkdirs("/opt/log"), -1);
}

TEST(BoardPath, RootThatIsNotADirectoryIsRefused)
{
    TempBoardRoot root;
    root.write("/file", "x");
    // A missing root and one that is a plain file are refused alike; neither is created or
    // replaced.
    for (const std::string& bad : {root.at("/missing"), root.at("/file")}) {
        setenv("BOARD_ROOT", bad.c_str(), 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(board_root_check(), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error:  BOARD_ROOT " + bad + " is not a directory\n");
    }
    struct stat st;
    EXPECT_NE(stat(root.at("/missing").c_str(), &st), 0) << "nothing is created";
    // Puts back the directory that root owns after the loop has pointed the variable elsewhere.
    setenv("BOARD_ROOT", root.path().c_str(), 1);
}

TEST(InstanceLock, SecondHolderIsRefusedWithTheFirstOnesPid)
{
    TempBoardRoot root;
    ASSERT_EQ(board_instance_lock("cc_test"), 0);
    EXPECT_EQ(root.read("/run/cc_test.lock"), std::to_string(getpid()) + "\n");
    // Another process on the same root.
    std::string out;
    // Opening with <> does not truncate, so the pid in the file survives, and flock -n answers at
    // once instead of waiting for the holder.
    std::string script = "exec 9<>'" + root.at("/run/cc_test.lock") + "'; flock -n 9 && echo got || echo busy";
    EXPECT_EQ(proc_run({"sh", "-c", script}, &out), 0);
    EXPECT_EQ(out, "busy\n");
    // A second lock in this process is a second open file: refused too.
    testing::internal::CaptureStdout();
    EXPECT_EQ(board_instance_lock("cc_test"), -1);
    std::string msg = testing::internal::GetCapturedStdout();
    // Compares the message up to the pid only; the text after it is left open.
    EXPECT_NE(msg.find("Error:  cc_test already runs on this board root (pid " + std::to_string(getpid())),
              std::string::npos)
        << msg;
}

TEST(Secrets, FileReadableByOthersIsUsedWithOneWarning)
{
    TempBoardRoot root;
    root.write("/opt/smp86xx/config/secrets", "md5_salt=TestSalt12345\n", 0644);
    secret_reload();
    testing::internal::CaptureStdout();
    std::string v;
    EXPECT_EQ(secret_get("md5_salt", &v), 0);
    // The second read must add no second warning: the captured text is compared as a whole.
    EXPECT_EQ(secret_get("md5_salt", &v), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error:  secrets file " + root.at("/opt/smp86xx/config/secrets") +
                       " is readable by group or others (mode 0644), should be 0600\n");
    // The warning may name the file but must not show a value from it.
    EXPECT_EQ(out.find("TestSalt"), std::string::npos);

    root.write("/opt/smp86xx/config/secrets", "md5_salt=TestSalt12345\n", 0600);
    // Needed for the file to be looked at again with its new mode; without it the silence would
    // prove nothing.
    secret_reload();
    testing::internal::CaptureStdout();
    EXPECT_EQ(secret_get("md5_salt", &v), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    secret_reload();
}

namespace {

// A socket of this process bound to 127.0.0.1 on a port the kernel picks; the
// port in *port.
int bound_socket(int type, uint16_t* port)
{
    // Close-on-exec keeps children from inheriting the socket and so becoming holders of the port
    // as well.
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left 0, which lets the kernel choose a free one; getsockname then tells which.
    // The caller closes the descriptor.
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

TEST(PortHolder, NamesTheProcessOfABoundUdpOrListeningTcpPort)
{
    std::string comm;
    std::ifstream("/proc/self/comm") >> comm;
    // The holder is named by its command and pid, which here are those of the test itself.
    const std::string me = comm + " (pid " + std::to_string(getpid()) + ")";
    uint16_t udpPort = 0, tcpPort = 0;
    const int udp = bound_socket(SOCK_DGRAM, &udpPort);
    const int tcp = bound_socket(SOCK_STREAM, &tcpPort);
    ASSERT_GE(udp, 0);
    ASSERT_GE(tcp, 0);
    EXPECT_EQ(port_holder_text(false, udpPort), me);
    // A TCP port counts once it listens; each protocol has its own table.
    EXPECT_EQ(port_holder_text(true, tcpPort), "");
    ASSERT_EQ(listen(tcp, 1), 0);
    EXPECT_EQ(port_holder_text(true, tcpPort), me);
    // The UDP socket's number is looked up among the TCP ports, where this process does not listen
    // on it.
    EXPECT_EQ(port_holder_text(true, udpPort), "");
    close(udp);
    close(tcp);
    // With the sockets closed, both lookups have to come back empty.
    EXPECT_EQ(port_holder_text(false, udpPort), "");
    EXPECT_EQ(port_holder_text(true, tcpPort), "");
}
