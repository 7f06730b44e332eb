// Fault injection through the store: a program killed during the write-back
// leaves devcfg loading as the old record or the new one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "store_cfg_fixture.h"

using StoreKillTest = StoreCfgTest;

// The child writes two valid records in turn without pause, and the parent kills it at a random
// moment. Every byte left in devcfg must then belong to one whole image. The fixed seed repeats
// the delays from run to run, though not the exact point of the kill.
TEST_F(StoreKillTest, KilledDuringWriteBackLoadsOldOrNew)
{
    const central_ctrl_cfg a = record_with('A');
    const central_ctrl_cfg b = record_with('B');
    root_.write("/opt/smp86xx/devcfg", devcfg_image(bytes_of(a)));

    std::mt19937 rng(777);
    std::uniform_int_distribution<int> delayUs(200, 4000);
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            load_config();
            // The loop has no exit, so the child never returns into the test runner.
            for (unsigned i = 0;; ++i) {
                set_sys_cfg(i % 2 == 0 ? &b : &a);
                flush_cfg_eeprom();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        // The raw file is checked before load_config, which could replace a damaged devcfg and
        // hide the tear.
        std::string file = root_.read("/opt/smp86xx/devcfg");
        ASSERT_TRUE(file == devcfg_image(bytes_of(a)) || file == devcfg_image(bytes_of(b))) << "round " << round;
        load_config();
        std::string loaded = bytes_of(sys_cfg_get_sys_cfg_copy());
        ASSERT_TRUE(loaded == bytes_of(a) || loaded == bytes_of(b)) << "round " << round;
    }
}
