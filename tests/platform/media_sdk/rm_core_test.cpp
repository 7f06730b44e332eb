// RMcore socket receive buffer and real-time scheduling, with and without
// the privilege each needs (dropped for one thread only).
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "platform/media_sdk/rm_core.h"
#include "tests/support/realtime.h"

namespace {

// Runs fn on a thread of its own, without the capability when drop is set
// (capabilities are per thread at the system-call level).
template <typename F>
void on_thread(bool drop, int capability, F fn)
{
    // The closure holds references to on_thread's own arguments; that works because join() below
    // ends the thread before they go out of scope.
    std::thread t([&] {
        if (drop) {
            // Pid 0 addresses the calling thread, so the test's main thread keeps its
            // capabilities.
            __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
            // Only the effective bit is cleared, in the sets capget has just filled in, so capset
            // writes the others back unchanged. Version 3 spreads the capabilities over two 32-bit
            // words: CAP_NET_ADMIN is 12, so word 0, bit 12.
            data[capability / 32].effective &= ~(1u << (capability % 32));
            ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        }
        fn();
    });
    t.join();
}

// Gives 0 when the file cannot be read, which the caller's ASSERT_GT turns into a failure.
int rmem_max()
{
    int v = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> v;
    return v;
}

}  // namespace

TEST(RmCore, ReceiveBufferPastTheSystemLimitOnlyWithThePrivilege)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const int limit = rmem_max();
    ASSERT_GT(limit, 0);
    // With a limit of 212992, asking for 425984 gives 425984 with the capability and 212992
    // without. A size under the limit needs no capability.
    struct Case {
        bool drop;
        RMuint32 asked;
        RMint32 got;
    } cases[] = {
        {false, 64 * 1024, 64 * 1024},
        {false, static_cast<RMuint32>(limit) * 2, limit * 2},
        {true, 64 * 1024, 64 * 1024},
        {true, static_cast<RMuint32>(limit) * 2, limit},  // up to the limit
    };
    for (const Case& c : cases) {
        on_thread(c.drop, CAP_NET_ADMIN, [&] {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(RMSocketSetReceiveBuffer(fd, c.asked), c.got) << c.drop << " " << c.asked;
            close(fd);
        });
    }
    EXPECT_EQ(RMSocketSetReceiveBuffer(RM_INVALID_SOCKET, 1024), -1);
}

TEST(RmCore, RealtimeScheduleWhenPermittedAndAlwaysPutBack)
{
    if (!realtime_permitted()) GTEST_SKIP() << "needs a real-time policy permitted (root, no group limit)";
    for (bool drop : {false, true}) {
        on_thread(drop, CAP_SYS_NICE, [&] {
            RMThreadSchedule saved = {};
            // Cleared first, so that an EPERM found below comes from this call.
            errno = 0;
            RMstatus st = RMEnterRealtimeSchedule(10, &saved);
            // Starts at -1, because SCHED_OTHER is 0 on Linux and a failed query would otherwise
            // look like it.
            int policy = -1;
            sched_param param = {};
            pthread_getschedparam(pthread_self(), &policy, &param);
            if (drop) {
                EXPECT_EQ(st, RM_ERROR);
                EXPECT_EQ(errno, EPERM);
                EXPECT_EQ(policy, SCHED_OTHER);
            } else {
                EXPECT_EQ(st, RM_OK);
                EXPECT_EQ(policy, SCHED_FIFO);
                EXPECT_EQ(param.sched_priority, 10);
            }
            EXPECT_EQ(saved.policy, SCHED_OTHER);
            // Called after a refused switch too: restoring must then leave the thread at
            // SCHED_OTHER, priority 0.
            RMRestoreSchedule(&saved);
            pthread_getschedparam(pthread_self(), &policy, &param);
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_EQ(param.sched_priority, 0);
        });
    }
}
