// Time synchronisation: one attempt at a time with a stand-in ntpdate and a
// clock the test moves; one run of the real process runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cnt_ctrl_app/lan/ntp_client.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/svc_msg.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

const char* const kCfg = "/opt/smp86xx/config/netAdvJsoncfg";

ManualClock g_clock;
std::vector<std::vector<std::string>> g_runs;
long g_step = 0;  // seconds the stand-in moves the clock
int g_status = 0;

// Plays one ntpdate run: it notes the command line, moves the wall clock by g_step and returns
// g_status as the exit status. The clock moves even when the status is a failure, so a test can
// tell whether the client heeds the status or just the time difference.
int stand_in(const std::vector<std::string>& argv, int timeoutMs)
{
    EXPECT_EQ(timeoutMs, 60000);
    g_runs.push_back(argv);
    g_clock.set_wall(g_clock.wall_s() + g_step);
    return g_status;
}

class NtpClientTest : public ::testing::Test {
   protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the queue is made once per process and kept. The flag
        // is set last, so a failed queue creation does not count as done.
        static bool vosUp = false;
        if (!vosUp) {
            VosInit();
            tVosQid qid = VOS_INVALID_QID;
            ASSERT_EQ(VosNewQueue(100, 0, &qid), eOD_RET_SUCCESS);
            CntrCtrlQid = qid;
            vosUp = true;
        }
        // The expected times count from here, for example 1700000000 + 10 in the first test.
        g_clock.set_wall(1700000000);
        sys_clock_set(&g_clock);
        ntp_client_set_runner(stand_in);
        g_runs.clear();
        g_step = 0;
        g_status = 0;
        SetDevOnLineFlag(eOS_FALSE);
        // The comma before the closing brace is deliberate input: strict JSON forbids it, yet the
        // address must still be read.
        root_.write(kCfg, "{\"timeServerAddr\":\"ntp.school.lan\",}");
    }
    void TearDown() override
    {
        ntp_client_set_runner(nullptr);
        sys_clock_set(nullptr);
        // The queue outlives the test, so messages left in it would show up in the next one.
        take_msgs();
    }
    // Manager messages posted: "type:seconds".
    std::vector<std::string> take_msgs()
    {
        std::vector<std::string> out;
        for (;;) {
            tOdMsg m = nullptr;
            // Reads without waiting and stops at the first failed or empty read, so an empty queue
            // gives an empty list.
            if (VosRxQueue(CntrCtrlQid.load(), VOS_RX_NO_WAIT, 0, &m) != eOD_RET_SUCCESS || m == nullptr) break;
            auto* msg = static_cast<tSvcMsg*>(m);
            // The record is taken out before the message is freed below.
            const tSvcRtcTimeMsg t = SvcMsgRecord<tSvcRtcTimeMsg>(msg);
            out.push_back(std::to_string(msg->msgType) + ":" + std::to_string(t.seconds));
            FreeSvcMsg(msg);
        }
        return out;
    }
    std::string actions() { return root_.read("/run/actions.log"); }
    TempBoardRoot root_;
};

TEST_F(NtpClientTest, ClockMovedFarIsSetAndTheManagerTold)
{
    g_step = 10;
    EXPECT_EQ(NtpClientStep(), 600u);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0], (std::vector<std::string>{root_.at("/usr/sbin/ntpdate"), "ntp.school.lan"}));
    EXPECT_EQ(actions(), "settimeofday 1700000010\n");
    EXPECT_EQ(take_msgs(), std::vector<std::string>{"71:1700000010"});

    // Backwards counts too; one second does not.
    g_step = -3;
    // The clock now stands at 1700000010 - 3 = 1700000007.
    EXPECT_EQ(NtpClientStep(), 600u);
    EXPECT_EQ(take_msgs(), std::vector<std::string>{"71:1700000007"});
    g_step = 1;
    EXPECT_EQ(NtpClientStep(), 600u);
    g_step = -2;
    // Moves of +1 and -2 seconds still count as a success with the long pause, but neither sets
    // the clock nor posts a message. With -3 above, the limit backwards lies between two and three
    // seconds.
    EXPECT_EQ(NtpClientStep(), 600u);
    EXPECT_TRUE(take_msgs().empty());
    EXPECT_EQ(actions(), "settimeofday 1700000010\nsettimeofday 1700000007\n");
}

TEST_F(NtpClientTest, NothingRunsWhileOnlineOrWithoutAUsableAddress)
{
    struct Case {
        const char* name;
        bool online;
        std::string cfg;  // empty: no file
        const char* out;  // start of what is printed; "" for nothing
    };
    // The order matters: the clock stands still through these cases, so whether one prints depends
    // on what an earlier one has already reported.
    const Case cases[] = {
        {"online", true, "{\"timeServerAddr\":\"ntp.school.lan\"}", ""},
        {"no file", false, "", "Error:  Error, cannot open /opt/smp86xx/config/netAdvJsoncfg for reading."},
        {"no member", false, "{\"timeServer\":\"x\"}", "Error:  ntp cfg error: {\"timeServer\":\"x\"} \n"},
        // Within a minute of it, the next setting error prints nothing.
        {"not json", false, "timeServerAddr=x", ""},
        {"empty", false, "{\"timeServerAddr\":\"\"}", ""},
        // The page's rule: refused once a minute, not every 5 s.
        {"option", false, "{\"timeServerAddr\":\"-q\"}", "Error:  time server address refused: \"-q\"\n"},
        {"space", false, "{\"timeServerAddr\":\"a b\"}", ""},
        // Only 128 bytes of the file are read.
        {"cut", false, "{\"timeServerAddr\":\"" + std::string(120, 'a') + "\"}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDevOnLineFlag(c.online ? eOS_TRUE : eOS_FALSE);
        // Removes the file of SetUp or of the case before, so that an empty cfg really means no
        // file.
        unlink(root_.at(kCfg).c_str());
        if (!c.cfg.empty()) root_.write(kCfg, c.cfg);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NtpClientStep(), 5u);
        const std::string out = testing::internal::GetCapturedStdout();
        if (*c.out == '\0') {
            EXPECT_EQ(out, "");
        } else {
            // Compares the start of the output, as rfind from position 0 can match nowhere else.
            EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        }
        EXPECT_TRUE(g_runs.empty());
    }
    // A failing ntpdate: tried again in 5 s, clock untouched.
    SetDevOnLineFlag(eOS_FALSE);
    root_.write(kCfg, "{\"timeServerAddr\":\"10.0.0.1\"}");
    g_status = 1;
    g_step = 30;
    for (const char* printed : {"Error:  time server \"10.0.0.1\": ntpdate failed (1)\n", ""}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(NtpClientStep(), 5u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), printed) << "reported once a minute";
    }
    EXPECT_EQ(g_runs.size(), 2u);
    EXPECT_TRUE(take_msgs().empty());
    EXPECT_EQ(actions(), "");
}

TEST_F(NtpClientTest, NamesThePageStoresAreUsed)
{
    // The page's text: an underscore, and the longest address it stores.
    const std::string names[] = {"ntp_1.school.lan", std::string(105, 'n')};
    // The longer name just fits the 128 bytes read: 19 characters before it, 105 of name and 3
    // after it make 127.
    for (const std::string& name : names) {
        root_.write(kCfg, "{\"timeServerAddr\":\"" + name + "\",}");
        g_runs.clear();
        EXPECT_EQ(NtpClientStep(), 600u) << name;
        ASSERT_EQ(g_runs.size(), 1u) << name;
        EXPECT_EQ(g_runs[0][1], name);
    }
}

TEST_F(NtpClientTest, TheRealRunnerGivesTheAddressAsTheOneArgument)
{
    ntp_client_set_runner(nullptr);
    sys_clock_set(nullptr);
    const std::string seen = root_.at("/ntpdate.args");
    // Prints each argument in brackets on its own line, so a split address or an extra option
    // would be seen. Mode 0755 lets the runner execute the script.
    root_.write("/usr/sbin/ntpdate", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + seen + "\n", 0755);
    root_.write(kCfg, "{\"timeServerAddr\":\"ntp.school.lan\",}");
    EXPECT_EQ(NtpClientStep(), 600u);
    EXPECT_EQ(root_.read("/ntpdate.args"), "[ntp.school.lan]\n");
}

}  // namespace
