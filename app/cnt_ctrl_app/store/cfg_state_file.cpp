// The state file, the offline schedule and the trouble state.
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/cfg_server_fed.h"
#include "app/cnt_ctrl_app/store/state_record.h"
#include "app/cnt_ctrl_app/store/state_rf.h"
#include "lib/records/record_file.h"
#include "platform/sys/sys.h"

namespace {

// Wrapping the array in a struct lets the whole table be assigned and copied as one value.
struct OfflineTable {
    tOfflineEnableTable entry[OFFLINE_TABLE_NUM];
};
// The struct is written to the file as it lies in memory, so a change of its size would change the
// file format.
static_assert(sizeof(OfflineTable) == 80, "offline table");

CfgRecord<OfflineTable> offline_ctrl_table;

constexpr size_t kRfBytes = 32;

// Under the table's lock.
void write_offline_table_locked()
{
    cfg_write_record(REC_PATH_OFFLINE_TABLE, &offline_ctrl_table.data, sizeof offline_ctrl_table.data);
}

}  // namespace

// ---- State file ------------------------------------------------------------------------
int save_system_state()
{
    // Starts zeroed, so bytes that no field covers are written as zero.
    uint8_t image[REC_STATE_FILE_SIZE] = {};
    image[0] = sys_state_get_audio_vol();
    image[1] = sys_state_get_mic_vol();
    int32_t src = static_cast<int32_t>(sys_state_get_def_av());
    // The value occupies bytes 2 to 5, which is not an aligned position, hence memcpy instead of a
    // direct store.
    std::memcpy(&image[2], &src, sizeof src);
    image[6] = sys_state_get_trouble_flags();
    {
        // The inner blocks end each guard before the next one is taken, so the two are never held
        // together.
        auto rf = sys_state_get_rf_dev_ctrl();
        std::memcpy(&image[REC_STATE_OFF_RF_CTRL], &*rf, kRfBytes);
    }
    {
        auto last = sys_state_get_rf_dev_last_valid_ctrl();
        std::memcpy(&image[REC_STATE_OFF_LAST_RF], &*last, kRfBytes);
    }
    return cfg_write_record(REC_PATH_STATE, image, sizeof image);
}

// Restores only the two RF blocks; the volumes, source and trouble flags at the head of the file
// are not read back here. The result is 0 even when the file is missing.
int load_system_state()
{
    uint8_t rf[kRfBytes] = {};
    uint8_t last[kRfBytes] = {};
    long size = record_file_size(REC_PATH_STATE);
    uint8_t probe = 0;
    // A read of zero bytes only tests whether the file can be opened.
    if (record_file_read(REC_PATH_STATE, &probe, 0) < 0) {
        cfg_err_read(REC_PATH_STATE);
    } else {
        // The size decides which blocks are read: a file of 30 bytes supplies the first block
        // only, and the second stays zero.
        if (size > 20) record_file_read(REC_PATH_STATE, rf, kRfBytes, REC_STATE_OFF_RF_CTRL);
        if (size >= 40) record_file_read(REC_PATH_STATE, last, kRfBytes, REC_STATE_OFF_LAST_RF);
    }
    {
        auto g = sys_state_get_rf_dev_ctrl();
        // Copied in every case, so without a file the shared RF state is cleared and does not keep
        // old values.
        std::memcpy(&*g, rf, kRfBytes);
    }
    {
        auto g = sys_state_get_rf_dev_last_valid_ctrl();
        std::memcpy(&*g, last, kRfBytes);
    }
    return 0;
}

// ---- Offline schedule -----------------------------------------------------------------------
void load_offline_ctrl_table()
{
    OfflineTable t{};
    long n = record_file_read(REC_PATH_OFFLINE_TABLE, &t, sizeof t);
    if (n < 0) cfg_err_read(REC_PATH_OFFLINE_TABLE);
    // Unless all 80 bytes were read, the whole table is dropped, so a partly read schedule never
    // runs.
    if (n != static_cast<long>(sizeof t)) std::memset(&t, 0, sizeof t);
    offline_ctrl_table.with([&](OfflineTable& c) { c = t; });
}

// The caller must supply OFFLINE_TABLE_NUM entries. Entries are compared one by one and the file
// is written at most once, so receiving the same table again causes no write.
void offline_ctrl_table_update(const tOfflineEnableTable* table)
{
    if (table == nullptr) return;
    offline_ctrl_table.lock();
    bool changed = false;
    for (unsigned i = 0; i < OFFLINE_TABLE_NUM; ++i) {
        tOfflineEnableTable& e = offline_ctrl_table.data.entry[i];
        if (e.task_time != table[i].task_time || e.dev_ctrl != table[i].dev_ctrl) {
            e = table[i];
            changed = true;
        }
    }
    if (changed) write_offline_table_locked();
    offline_ctrl_table.unlock();
}

// Returns the dev_ctrl of the last entry that has come due, or 255 when there is nothing to do.
// Entries must be in ascending time order, since the scan stops at the first future one. At time
// 1000, entries 900/1, 950/0 and 2000/1 give 0; the first two are cleared and the third stays.
uint8_t offline_ctrl_proc_tick()
{
    // Clock and enable state are fetched before the table is locked, so those calls do not run
    // under its mutex.
    const int64_t now = static_cast<int64_t>(sys_clock().wall_s());
    const uint8_t enable = central_ctrl_get_sys_enable_stat();
    return offline_ctrl_table.with([&](OfflineTable& t) -> uint8_t {
        uint8_t result = 255;
        bool changed = false;
        bool reachedEnd = true;
        for (tOfflineEnableTable& e : t.entry) {
            if (e.task_time == 0) continue;
            if (e.task_time <= now) {
                result = e.dev_ctrl;
                std::memset(&e, 0, sizeof e);
                changed = true;
                continue;
            }
            // While the system is disabled, a next entry a full day (86400 s) or more ahead is
            // discarded and 0 is returned at once. This write also saves the clearing of entries
            // that came due earlier in the same pass.
            if (enable == 0 && e.task_time - now >= 86400) {
                std::memset(&e, 0, sizeof e);
                write_offline_table_locked();
                return 0;
            }
            reachedEnd = false;
            break;
        }
        if (changed) {
            write_offline_table_locked();
            return result;
        }
        // Here nothing came due. A disabled system with an empty table gives 0; otherwise the
        // result is still 255.
        if (enable == 0 && reachedEnd) return 0;
        return result;
    });
}

int offline_table_is_out_of_date()
{
    const int64_t now = static_cast<int64_t>(sys_clock().wall_s());
    return offline_ctrl_table.with([now](const OfflineTable& t) {
        for (const tOfflineEnableTable& e : t.entry) {
            // An entry due exactly now counts as past, in line with the tick, which runs it at
            // that second. An empty table is therefore out of date as well.
            if (e.task_time != 0 && e.task_time > now) return 0;
        }
        return 1;
    });
}

void sys_cfg_get_offline_ctrl_table(tOfflineEnableTable table[OFFLINE_TABLE_NUM])
{
    // Copied under the lock first, so the caller's array is filled after the lock is released.
    OfflineTable t = offline_ctrl_table.copy();
    std::memcpy(table, t.entry, sizeof t.entry);
}

// ---- Trouble state ------------------------------------------------------------------------
void load_sys_cnt_trouble_state()
{
    // Reset first, so a missing or short file leaves the state at 0.
    sys_state_set_cnt_trb_st(0);
    uint32_t v = 0;
    long n = record_file_read(REC_PATH_TROUBLE_ST, &v, sizeof v);
    if (n == RECORD_FILE_NO_OPEN) cfg_err_read(REC_PATH_TROUBLE_ST);
    if (n == static_cast<long>(sizeof v)) sys_state_set_cnt_trb_st(v);
}

// Writes the file only; the state in memory is not changed. The four bytes are read back as
// unsigned, so -1 would return as 0xFFFFFFFF.
void save_sys_cnt_trouble_state(int32_t state)
{
    cfg_write_record(REC_PATH_TROUBLE_ST, &state, sizeof state);
}
