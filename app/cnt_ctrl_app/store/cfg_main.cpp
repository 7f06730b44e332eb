// The main settings record (devcfg, /var/config) and its write-back.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_adv.h"
#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/cfg_main.h"
#include "app/cnt_ctrl_app/store/dev_online.h"
#include "app/cnt_ctrl_app/store/store_hooks.h"
#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

// Keeps the main settings record in memory, loads it at start-up from the first usable of three
// files and writes changes back to two of them. Every access to the record runs under cfg_mutex.
// Setters change memory and raise write_cfg_eeprom; flush_cfg_eeprom later writes the files and
// lowers the flag once both writes succeed. load_config has to run before load_cnt_dsp_cfg, which
// derives the audio record from two bytes of the main one.
pthread_mutex_t cfg_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

namespace {

central_ctrl_cfg system_cfg{};
// Raised and lowered under cfg_mutex, yet atomic because flush_cfg_eeprom and
// sys_cfg_write_back_pending also read it without the lock.
std::atomic<uint8_t> write_cfg_eeprom{0};
// Time of the last write-back error line (monotonic ms + 1; 0 = never).
std::atomic<uint64_t> g_lastWriteBackErr{0};
constexpr uint64_t kWriteBackErrIntervalMs = 60000;

// Lives in memory only and is derived from the main record, so a later change there does not show
// here until load_cnt_dsp_cfg runs again.
CfgRecord<dsp_aud_cfg> gCntDspCfg;

// Holds cfg_mutex for a scope, so early returns release it too. The mutex is recursive: a function
// run by cfg_main_modify can call the getters here without blocking itself.
struct CfgLock {
    CfgLock() { pthread_mutex_lock(&cfg_mutex); }
    ~CfgLock() { pthread_mutex_unlock(&cfg_mutex); }
    CfgLock(const CfgLock&) = delete;
    CfgLock& operator=(const CfgLock&) = delete;
};

void fill_desc_with_dev_id()
{
    if (system_cfg.desc[0] == 0) {
        const char* id = cfg_dev_id();
        std::memcpy(system_cfg.desc, id, strnlen(id, 10));
    }
}

void reset_record()
{
    records_main_reset_ctrl_cfg(&system_cfg, cfg_dev_id());
}

// Writes one copy; prints the writing error when report is set.
int write_copy(const char* absPath, const dev_cfg& image, bool report)
{
    if (record_file_write(absPath, &image, sizeof image) != 0) {
        if (report) cfg_err_write(absPath);
        return -1;
    }
    return 0;
}

// Under cfg_mutex.
int save_config_locked(bool report)
{
    fill_desc_with_dev_id();
    dev_cfg image;
    records_build_dev_cfg(&system_cfg, &image);
    // devcfg goes first. If it cannot be written, /var/config is not touched and keeps its earlier
    // contents as a fallback for the next load.
    if (write_copy(REC_PATH_DEVCFG, image, report) != 0) return -1;
    return write_copy(REC_PATH_VAR_CONFIG, image, report);
}

// The result is computed before the lock is released. Callers should return plain values from f,
// not pointers into the record.
template <typename F>
int with_cfg(F f)
{
    CfgLock lock;
    return f(system_cfg);
}

// The sum covers sysCfg only. The stored value is compared as unsigned 32 bits, matching the
// computed sum whatever sign the field has.
bool dev_cfg_sum_ok(const dev_cfg& image)
{
    return static_cast<uint32_t>(image.sysCfgCrc) == record_byte_sum(&image.sysCfg, sizeof image.sysCfg);
}

// The first valid copy of the main record after devcfg: /var/config (record
// and byte sum), then /home/devcfg (the record alone, or the record and a
// right byte sum). Fills system_cfg and returns the copy's path, or nullptr.
const char* take_good_copy()
{
    dev_cfg image;
    // A short or damaged /var/config is passed over without an error line. system_cfg is
    // overwritten only after a copy has passed its checks, so a nullptr result means it was left
    // alone.
    if (record_file_read(REC_PATH_VAR_CONFIG, &image, sizeof image) == static_cast<long>(sizeof image) &&
        dev_cfg_sum_ok(image)) {
        std::memcpy(&system_cfg, &image.sysCfg, sizeof system_cfg);
        return REC_PATH_VAR_CONFIG;
    }
    long m = record_file_read(REC_PATH_DEVCFG_FALLBACK, &image, sizeof image);
    if (m < 0) {
        cfg_err_read(REC_PATH_DEVCFG_FALLBACK);
        return nullptr;
    }
    bool whole =
        m == static_cast<long>(sizeof image.sysCfg) || (m == static_cast<long>(sizeof image) && dev_cfg_sum_ok(image));
    if (!whole) {
        PrintErrorLine("Read Error\n");
        return nullptr;
    }
    std::memcpy(&system_cfg, &image.sysCfg, sizeof system_cfg);
    return REC_PATH_DEVCFG_FALLBACK;
}

// A byte of the state file, or -1 when it cannot be read.
int state_file_byte(size_t offset)
{
    uint8_t b = 0;
    return record_file_read(REC_PATH_STATE, &b, 1, offset) == 1 ? b : -1;
}

}  // namespace

void load_config()
{
    CfgLock lock;
    dev_cfg image;
    long n = record_file_read(REC_PATH_DEVCFG, &image, sizeof image);
    // Only a negative result counts as missing. A short file or a wrong sum is treated as damaged,
    // and this decides below whether reset values may be written over devcfg at once.
    bool missing = n < 0;
    bool loaded = false;
    if (missing) {
        cfg_err_read(REC_PATH_DEVCFG);
    } else if (n < static_cast<long>(sizeof image)) {
        PrintErrorLine("Read Error\n");
    } else if (!dev_cfg_sum_ok(image)) {
        PrintErrorLine("System configuration CRC error\n");
    } else {
        std::memcpy(&system_cfg, &image.sysCfg, sizeof system_cfg);
        loaded = true;
    }
    if (!loaded) {
        // The last good copy goes before the reset values, and devcfg is
        // rewritten from it.
        const char* from = take_good_copy();
        if (from != nullptr) {
            std::printf("System configuration taken from %s\n", from);
            save_config_locked(true);
        } else {
            reset_record();
            // A missing devcfg is created at once; a damaged one keeps its
            // bytes until the next write-back.
            if (missing) save_config_locked(true);
        }
    }
    // The copy the settings pages read.
    fill_desc_with_dev_id();
    dev_cfg copy;
    records_build_dev_cfg(&system_cfg, &copy);
    write_copy(REC_PATH_VAR_CONFIG, copy, true);
    // Start-up leaves no write pending. A description filled in above, or reset values standing in
    // for a damaged devcfg, reach devcfg only with a later save.
    write_cfg_eeprom.store(0);
}

// Does not lower write_cfg_eeprom, so a change that was already pending is written once more by
// the next flush_cfg_eeprom.
int save_config()
{
    CfgLock lock;
    return save_config_locked(true);
}

void set_sys_cfg(const central_ctrl_cfg* cfg)
{
    if (cfg == nullptr) return;
    {
        CfgLock lock;
        uint8_t enable = system_cfg.system_cfg & 0x0F;
        std::memcpy(&system_cfg, cfg, sizeof system_cfg);
        // The low four bits come from the old record and the high four from the new one: with 0x21
        // in memory and 0x35 coming in, the result is 0x31.
        system_cfg.system_cfg = static_cast<uint8_t>((system_cfg.system_cfg & 0xF0) | enable);
        write_cfg_eeprom.store(1);
    }
    // Runs after the inner scope has released cfg_mutex, so this function does not hold the lock
    // while the hook does its work.
    if (store_hooks().sysCfgChanged != nullptr) store_hooks().sysCfgChanged();
}

void central_ctrl_set_sys_enable_stat(uint8_t state)
{
    CfgLock lock;
    // Only a real change marks a write-back, so repeating the same state causes no file writes.
    // The high bits of state are ignored: 0x13 counts as 3.
    if ((system_cfg.system_cfg & 0x0F) != (state & 0x0F)) {
        system_cfg.system_cfg = static_cast<uint8_t>((system_cfg.system_cfg & 0xF0) | (state & 0x0F));
        write_cfg_eeprom.store(1);
    }
}

void central_ctrl_set_sys_enable_stat_at_start(uint8_t state)
{
    CfgLock lock;
    system_cfg.system_cfg = static_cast<uint8_t>((system_cfg.system_cfg & 0xF0) | (state & 0x0F));
}

uint8_t central_ctrl_get_sys_enable_stat()
{
    return static_cast<uint8_t>(with_cfg([](const central_ctrl_cfg& c) { return c.system_cfg & 0x0F; }));
}

// The option is the high four bits, so 0x35 gives 3. It is replaced by the panel option when it is
// the CNT_SYS_PWR_OPT_TYPE_INT_CONN_IC value, or when the device is not online and the advanced
// setting that disables this is 0. cfg_mutex is already released when those two conditions are
// queried.
uint8_t central_ctrl_get_sys_pwr_opt()
{
    int opt = with_cfg([](const central_ctrl_cfg& c) { return (c.system_cfg >> 4) & 0x0F; });
    if (opt == CNT_SYS_PWR_OPT_TYPE_INT_CONN_IC) return CNT_SYS_PWR_OPT_TYPE_PANEL;
    if (IsDevOnLine() != eOS_TRUE && sys_cfg_get_sys_offline_panel_power_on_disble() == 0) {
        return CNT_SYS_PWR_OPT_TYPE_PANEL;
    }
    return static_cast<uint8_t>(opt);
}

int flush_cfg_eeprom()
{
    if (write_cfg_eeprom.load() == 0) return 0;
    CfgLock lock;
    // Tested again under the lock because another thread may have finished the write between the
    // first test and here. The first test keeps an idle tick from taking the lock.
    if (write_cfg_eeprom.load() == 0) return 0;
    uint64_t now = sys_clock().mono_ms() + 1;
    uint64_t last = g_lastWriteBackErr.load();
    // A first failure at 5000 ms stores 5001. A retry at 6000 ms sees a difference of 1000 and
    // stays quiet; one at 65000 ms sees 60000 and reports again.
    bool report = last == 0 || now - last >= kWriteBackErrIntervalMs;
    if (save_config_locked(report) == 0) {
        // Lowered while cfg_mutex is still held. The setters raise the flag under the same lock,
        // so a change cannot slip in between the write and this line and be forgotten.
        write_cfg_eeprom.store(0);
        // Back to "never", so the first failure after a success is reported without waiting for
        // the interval.
        g_lastWriteBackErr.store(0);
        return 1;
    }
    // The change stays marked: the next tick tries again.
    if (report) {
        PrintErrorLine("settings write-back failed, retrying\n");
        g_lastWriteBackErr.store(now);
    }
    return -1;
}

uint8_t sys_cfg_write_back_pending()
{
    return write_cfg_eeprom.load();
}

// Gives access to the live record together with its mutex. For values that are kept for longer,
// sys_cfg_get_sys_cfg_copy is the better choice.
StoreGuard<const central_ctrl_cfg> sys_cfg_get_sys_cfg()
{
    return StoreGuard<const central_ctrl_cfg>(&system_cfg, &cfg_mutex);
}

StoreGuard<const central_ctrl_cfg> get_sys_cfg()
{
    return sys_cfg_get_sys_cfg();
}

central_ctrl_cfg sys_cfg_get_sys_cfg_copy()
{
    CfgLock lock;
    return system_cfg;
}

StoreGuard<const char> sys_cfg_get_dev_name()
{
    return StoreGuard<const char>(system_cfg.name, &cfg_mutex);
}

StoreGuard<const char> sys_cfg_get_dev_desc()
{
    return StoreGuard<const char>(system_cfg.desc, &cfg_mutex);
}

void load_cnt_dsp_cfg()
{
    uint8_t r2 = 0;
    uint8_t abc = 0;
    {
        // The two bytes are copied out and cfg_mutex is released before the lock of gCntDspCfg is
        // taken, so the two locks are not nested here.
        CfgLock lock;
        r2 = system_cfg.reserved2;
        abc = system_cfg.auto_brdcast_cfg;
    }
    dsp_aud_cfg d{};
    d.dspEn = (r2 & 0x04) != 0 ? 1 : 0;
    // Keeps the upper six bits of auto_brdcast_cfg and puts bits 3 and 4 of reserved2 into bits 0
    // and 1. With abc 0xA5 and r2 0x14 the parts are 0xA4, 0 and 2, giving 0xA6; dspEn is 1 from
    // bit 2.
    d.ancAnsDynamic = static_cast<uint8_t>((abc & 0xFC) | ((r2 >> 3) & 0x01) | (((r2 >> 4) & 0x01) << 1));
    d.afcAnsLevel = 6;
    d.ancAnsLevel = 6;
    gCntDspCfg.with([&](dsp_aud_cfg& c) { c = d; });
}

StoreGuard<const dsp_aud_cfg> sys_cfg_get_cnt_dsp_cfg()
{
    return gCntDspCfg.guard();
}

int sys_cfg_get_dsp_enable_flag()
{
    return gCntDspCfg.with([](const dsp_aud_cfg& c) { return c.dspEn != 0 ? 1 : 0; });
}

// ---- Field getters ----------------------------------------------------------------
int sys_cfg_ana_brd_enable()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.auto_brdcast_cfg & 0x01; });
}

// The four linkage switches share external_amp_cfg, one bit each from bit 4 up. A value of 0x50
// turns on the prj and mic linkages and leaves pc and hdbt off.
int sys_cfg_is_prj_linkage_open()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.external_amp_cfg >> 4) & 0x01; });
}

int sys_cfg_is_pc_linkage_open()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.external_amp_cfg >> 5) & 0x01; });
}

int sys_cfg_is_mic_linkage_open()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.external_amp_cfg >> 6) & 0x01; });
}

int sys_cfg_is_hdbt_linkage_open()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.external_amp_cfg >> 7) & 0x01; });
}

// A stored 1 is reported as 0; other values pass unchanged.
int sys_cfg_get_vga_resolution()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.vga_resolution == 1 ? 0 : c.vga_resolution; });
}

int sys_cfg_get_brdcst_off_delay()
{
    return with_cfg([](const central_ctrl_cfg& c) { return static_cast<int>(c.brdcast_turnoff_delay); });
}

int sys_Cfg_get_audio_amp()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.audio_amp; });
}

int sys_Cfg_get_audio_bass()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.audio_bass; });
}

int sys_Cfg_get_audio_treble()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.audio_treble; });
}

int sys_Cfg_get_mic_amp()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.mic_amp; });
}

int sys_Cfg_get_mic_bass()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.mic_bass; });
}

int sys_Cfg_get_mic_treble()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.mic_treble; });
}

int sys_Cfg_get_brd_vol()
{
    return with_cfg([](const central_ctrl_cfg& c) { return c.brd_vol >= 64 ? 31 : c.brd_vol; });
}

// The bit is inverted: a record with reserved2 at 0 reports 1.
int sys_cfg_get_hdmi_audio_flag()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.reserved2 & 0x01) == 0 ? 1 : 0; });
}

int sys_cfg_get_brd_video_brightnss_adj()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.reserved2 >> 1) & 0x01; });
}

int sys_cfg_get_cnt_embedid_cfg()
{
    return with_cfg([](const central_ctrl_cfg& c) { return (c.reserved2 >> 7) & 0x01; });
}

// Values from 64 up mean that the record holds no usable default, and byte 0 of the state file is
// taken instead. With 100 stored and 20 in the file the result is 20; with 70 in the file, or no
// readable file, it is 0. The file is read after cfg_mutex has been released.
int sys_cfg_get_dft_audio_vol()
{
    int v = with_cfg([](const central_ctrl_cfg& c) { return c.default_audio_vol; });
    if (v < 64) return v;
    int b = state_file_byte(0);
    return b >= 0 && b < 64 ? b : 0;
}

int sys_cfg_get_dft_mic_vol()
{
    int v = with_cfg([](const central_ctrl_cfg& c) { return c.default_mic_vol; });
    if (v < 64) return v;
    int b = state_file_byte(1);
    return b >= 0 && b < 64 ? b : 0;
}

// Valid sources are 1 to 4. Outside that range byte 2 of the state file decides, and if that is
// out of range or unreadable too, the answer is 1 and not 0.
int sys_cfg_get_dft_av()
{
    int v = with_cfg([](const central_ctrl_cfg& c) { return c.default_av_src; });
    if (v >= 1 && v <= 4) return v;
    int b = state_file_byte(2);
    return b >= 1 && b <= 4 ? b : 1;
}

void cfg_main_modify(void (*f)(central_ctrl_cfg& cfg, const void* arg), const void* arg)
{
    CfgLock lock;
    f(system_cfg, arg);
}
