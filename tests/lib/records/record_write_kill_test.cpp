// Fault injection: a writer killed at any moment never leaves a record that
// reads as anything but the old bytes or the new ones.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "lib/records/record_file.h"
#include "tests/support/temp_board_root.h"

namespace {

const char* const kPath = "/opt/smp86xx/devcfg";

// Child: writes the two images in turn until it is killed.
[[noreturn]] void writer(const std::string& a, const std::string& b)
{
    for (unsigned i = 0;; ++i) {
        const std::string& img = (i % 2 == 0) ? a : b;
        record_file_write(kPath, img.data(), img.size());
    }
}

}  // namespace

TEST(RecordWriteKill, KilledWriterLeavesOldOrNewBytes)
{
    TempBoardRoot root;
    const std::string a(484, 'A');
    const std::string b(484, 'B');
    const std::string tail(116, 'T');  // a longer file keeps its tail
    root.write(kPath, a + tail);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    for (int round = 0; round < 60; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writer(a, b);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string got = root.read(kPath);
        ASSERT_TRUE(got == a + tail || got == b + tail) << "round " << round << ": " << got.size() << " bytes";
    }
}
