// Eight tasks on the runtime state while name tables are saved and loaded:
// no torn values, no lost bit updates, and (under ThreadSanitizer) no races.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/core/cnt_ctrl_core.h"
#include "app/cnt_ctrl_app/store/state_internal.h"
#include "platform/sys/sys.h"
#include "tests/support/temp_board_root.h"

namespace {

// The final checks depend on this number: eight tasks set bits 0 to 7, which gives the expected
// mask 0xFF.
constexpr int kThreads = 8;
constexpr int kRounds = 2000;

TEST(StoreStateConcurrency, EightTasksOnAccessorsWhileTablesAreSaved)
{
    TempBoardRoot root;
    // The name table is saved below this directory while the tasks run, and start-up, which would
    // normally prepare the board, is not run here.
    board_mkdirs("/opt/smp86xx/config");
    // The runtime state is process-wide. The final mask, trouble flags and counters are exact
    // values, so all of it has to start from empty.
    state_rf_clear();
    state_86box_clear();
    cnt_clear_all_aux_dev_info();
    init_face_ai_uri_info();
    sys_state_reset_rf_dev_name_map();
    sys_state_set_trouble_flags(0);

    // The tasks report through one atomic flag and go on running, so a failure does not print
    // thousands of messages; the main thread checks it after the join.
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // starting.
        threads.emplace_back([t, &bad] {
            const uint8_t id = static_cast<uint8_t>(t);
            for (int i = 0; i < kRounds; ++i) {
                // Bit updates of different tasks must not undo each other.
                sys_state_set_rf_dev_online_status(id, 1);
                // No task clears an online bit, so a missing own bit means that another task wrote
                // back an older mask.
                if (!(sys_state_get_rf_dev_online_status() & (1u << id))) bad = true;
                if (t < 3) {
                    // Task t uses setter t and expects bit t, so tasks 0 to 2 together produce the
                    // 0x07 checked at the end.
                    void (*setters[3])(eOsBool) = {sys_state_set_manual_trouble, sys_state_set_proj_trouble,
                                                   sys_state_set_hdbt_prj_trouble};
                    setters[t](eOS_TRUE);
                    if (!(sys_state_get_trouble_flags() & (1u << t))) bad = true;
                }
                // All four bytes are equal, for example 0x03030303 from task 2. Another task may
                // have written in between, so the check below does not ask for the own value, only
                // that the bytes agree; a mix of two writes would not.
                sys_state_set_local_ip(0x01010101u * static_cast<uint32_t>(t + 1));
                uint32_t ip = sys_state_get_local_ip();
                if ((ip & 0xFF) * 0x01010101u != ip) bad = true;

                sys_state_set_rf_dev_status(id, static_cast<uint8_t>(i));
                {
                    // The guard spans the read and the write of the increment. The elements belong
                    // to different tasks, but the last check counts on no whole-array write
                    // slipping in between.
                    StoreGuard<tRfDevByteArray> ctrl = sys_state_get_rf_dev_ctrl();
                    (*ctrl)[id] = static_cast<uint8_t>((*ctrl)[id] + 1);
                }
                {
                    StoreGuard<brd_ses_desc> ses = sys_state_get_dgt_brd();
                    ses->sessionId = static_cast<uint16_t>(i);
                    ses->StreamType = 2;
                }
                sys_get_video_brd_state();
                sys_state_set_dev_cur_pwr_st_val(id, static_cast<uint32_t>(i));
                sys_state_set_86box_rep_info(static_cast<uint8_t>(2 + t), {eOS_TRUE, 200, 400});
                uint16_t tmp, hum;
                uint32_t illu;
                GetCentDevTemperatureAndHumidity(&tmp, &hum, &illu);

                aux_dev_info_Typedef a;
                memset(&a, 0, sizeof(a));
                snprintf(a.devName, sizeof(a.devName), "vx%d", 60 + t);
                snprintf(a.devId, sizeof(a.devId), "28000000%02d", t);
                strcpy(a.version, "1");
                strcpy(a.platform, "SIGMA");
                set_aux_dev_info(&a);
                {
                    // The guard can be empty, so it is tested first. Whichever task filled the
                    // entry, the name is one of vx60 to vx67 and has four characters; another
                    // length would be a half-written name.
                    StoreGuard<aux_dev_info_Typedef> g = cnt_get_aux_dev_info_by_idx(id);
                    if (g && strlen(g->devName) != 4) bad = true;
                }
                IsSupportVx70();
                sys_state_get_base_info();

                // Task 0 alone replaces the token, always with the same text. A reader may find
                // none before the first call, but afterwards anything other than "B tok" is a
                // broken read.
                if (t == 0 && i % 100 == 0) {
                    sys_state_set_face_ai_token(eOS_TRUE, "B ", 2, "tok", 3);
                }
                {
                    StoreGuard<char> tok = sys_state_get_face_ai_token();
                    if (tok && strcmp(tok.get(), "B tok") != 0) bad = true;
                }

                tRfDevName n;
                memset(&n, 0, sizeof(n));
                n.devType = RF_DEV_TYPE_LED;
                sys_state_set_rf_dev_name(id, &n);
                sys_state_get_rf_dev_type(id);
                // Tasks 1 and 2 save and load ten times each while all eight keep changing
                // entries, so file access and updates overlap.
                if (t == 1 && i % 200 == 0) save_rf_dev_name_map();
                if (t == 2 && i % 200 == 0) load_rf_dev_name_map();

                ChargeStubInfo cs;
                memset(&cs, 0, sizeof(cs));
                cs.micStubId = static_cast<uint32_t>(i);
                if (t == 3) sys_state_set_charge_stub_st(cs);
                reset_mic_stub_timeout_val();
                sys_state_set_mic_alarm_flag(1);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(sys_state_get_rf_dev_online_status(), 0xFFu);
    EXPECT_EQ(sys_state_get_trouble_flags(), 0x07);
    for (uint8_t id = 0; id < kThreads; ++id) {
        // Each counter went up 2000 times in a byte, so it ends at 2000 modulo 256, which is 208.
        // One lost increment would give 207.
        EXPECT_EQ(sys_state_get_special_rf_dev_ctrl(id), static_cast<uint8_t>(kRounds)) << int(id);
    }
}

}  // namespace
