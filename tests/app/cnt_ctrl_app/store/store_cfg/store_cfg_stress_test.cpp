// Eight tasks on the store's accessors while records are saved: runs clean
// under ThreadSanitizer, and a reader of devcfg never sees a torn image.
#include <atomic>
#include <thread>
#include <vector>

#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "app/cnt_ctrl_app/store/store_state.h"
#include "lib/records/record_file.h"
#include "store_cfg_fixture.h"

using StoreStressTest = StoreCfgTest;

// Each task calls its own group of accessors while others save records, and a separate thread
// keeps checking the sum of devcfg. Most values read are thrown away: the point is the concurrent
// access itself, which ThreadSanitizer observes.
TEST_F(StoreStressTest, EightTasksOnAccessorsWhileRecordsAreSaved)
{
    load_config();
    load_sys_adv_cfg();
    load_rf_link_cfg();
    load_first_prj_cfg();
    load_hdbt_prj_cfg();
    load_offline_ctrl_table();
    load_smart_class_cfg();
    load_third_aud_dev_cfg();
    load_ic_offline_data_cfg();

    constexpr int kRounds = 150;
    std::atomic<int> tornImages{0};
    std::atomic<bool> writersDone{false};
    // Counts complete reads, because zero torn images would prove nothing if the reader had never
    // got a whole one.
    std::atomic<int> wholeReads{0};
    std::atomic<bool> readerRuns{false};
    // A reader of devcfg as the web pages would read it, running before the
    // writers start.
    std::thread reader([&] {
        readerRuns.store(true);
        while (!writersDone.load()) {
            dev_cfg img;
            // A failed or short read is skipped and not counted as torn; only a full image can be
            // judged by its sum.
            if (record_file_read(REC_PATH_DEVCFG, &img, sizeof img) != static_cast<long>(sizeof img)) continue;
            wholeReads.fetch_add(1);
            // The stored sum must match the record read with it. An image mixing two saves would
            // normally fail this, since the volume and 31 name bytes change every round.
            if (static_cast<uint32_t>(img.sysCfgCrc) != record_byte_sum(&img.sysCfg, sizeof img.sysCfg))
                tornImages.fetch_add(1);
        }
    });
    while (!readerRuns.load()) std::this_thread::yield();
    std::vector<std::thread> tasks;

    // Manager-like writer of the main record and its write-back.
    tasks.emplace_back([] {
        // The task edits its own copy and hands it over whole, so it holds no store data between
        // rounds.
        central_ctrl_cfg c = sys_cfg_get_sys_cfg_copy();
        for (int i = 0; i < kRounds; ++i) {
            c.brd_vol = static_cast<uint8_t>(i);
            // Only 31 bytes are filled, which leaves the byte after them as it was.
            std::memset(c.name, 'a' + i % 26, 31);
            set_sys_cfg(&c);
            central_ctrl_set_sys_enable_stat(static_cast<uint8_t>(i & 1));
            flush_cfg_eeprom();
        }
    });
    // Advanced settings and RF linkage saves.
    tasks.emplace_back([] {
        for (int i = 0; i < kRounds; ++i) {
            // This is the only task that calls save_sys_adv_cfg, so no other save can fall between
            // the copy and the save and be overwritten.
            cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
            a.lcdSrc = static_cast<uint8_t>(i % 5);
            save_sys_adv_cfg(&a);
            cnt_rf_link_cfg r{};
            r.rf32ChannelDevOpenLink = static_cast<uint32_t>(i);
            save_rf_link_cfg(&r);
        }
    });
    // Projector saves and their getters.
    tasks.emplace_back([] {
        for (int i = 0; i < kRounds; ++i) {
            cnt_projector_cfg p{};
            p.power_off_delay = static_cast<uint32_t>(i);
            save_first_prj_cfg(&p);
            save_hdbt_prj_cfg(&p);
            (void)sys_cfg_get_prj_pwr_off_delay();
            (void)sys_cfg_get_prj_cmd()->cmd_open[0];
        }
    });
    // Readers of the main record.
    tasks.emplace_back([] {
        for (int i = 0; i < kRounds * 4; ++i) {
            (void)sys_Cfg_get_brd_vol();
            (void)central_ctrl_get_sys_enable_stat();
            (void)central_ctrl_get_sys_pwr_opt();
            // The accessor is taken after the other getters and dies at the end of the round, so
            // none of them is called while it is alive.
            auto cfg = sys_cfg_get_sys_cfg();
            (void)cfg->name[0];
        }
    });
    // Readers (and repairing getters) of the advanced and RF records.
    tasks.emplace_back([] {
        for (int i = 0; i < kRounds * 4; ++i) {
            (void)sys_cfg_get_lcd_dft_src();
            (void)sys_state_get_ic_card_offline_pwr_off_delay_time();
            (void)sys_cfg_get_rf_32_channel_dev_open_link_cfg();
            (void)sys_cfg_get_rf_32_channel_dev_open_link_time().get()[0];
            (void)isRfIdUsedToCtrlLcd(static_cast<uint8_t>(i % 32));
        }
    });
    // Schedule, external audio states, IC list head.
    tasks.emplace_back([] {
        tOfflineEnableTable t[OFFLINE_TABLE_NUM] = {};
        for (int i = 0; i < kRounds; ++i) {
            // No manual clock is installed, so times 1 to 149 are long past and the tick finds a
            // due entry to clear and write. Time 0 is an empty entry.
            t[0].task_time = i;
            offline_ctrl_table_update(t);
            (void)offline_ctrl_proc_tick();
            sys_set_third_audio_state(eTHIRD_AUD_DEV_ALL, static_cast<uint8_t>(i));
            sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MIC);
            auto ic = sys_cfg_get_ic_data_sync_cfg();
            ic->icDataNum = static_cast<uint32_t>(i);
        }
    });
    // Runtime state accessors and the state file.
    tasks.emplace_back([] {
        for (int i = 0; i < kRounds; ++i) {
            sys_state_set_audio_vol(static_cast<uint8_t>(i));
            sys_state_set_trouble_flags(static_cast<uint8_t>(i));
            {
                // The accessor goes out of scope before save_system_state, which needs the same
                // table.
                auto rf = sys_state_get_rf_dev_ctrl();
                (*rf)[i % 32] = static_cast<uint8_t>(i);
            }
            save_system_state();
            (void)sys_cfg_get_dft_audio_vol();
            load_system_state();
        }
    });
    // The writers are joined before the flag is set, so the reader runs for as long as they do.
    // Setting it earlier would leave the last saves unchecked.
    for (std::thread& t : tasks) t.join();
    writersDone.store(true);
    reader.join();

    EXPECT_EQ(tornImages.load(), 0);
    EXPECT_GT(wholeReads.load(), 0) << "the reader never read a whole devcfg while the writers ran";
    // Flushing once more writes any change still pending, so the file and the record in memory can
    // be compared.
    flush_cfg_eeprom();
    std::string onDisk = root_.read("/opt/smp86xx/devcfg");
    ASSERT_EQ(onDisk.size(), 484u);
    EXPECT_EQ(onDisk.substr(0, 480), bytes_of(sys_cfg_get_sys_cfg_copy()));
    // The last four bytes of the 484 are the sum of the first 480, stored low byte first.
    EXPECT_EQ(onDisk.substr(480), le32(sum_of(onDisk.substr(0, 480))));
}
