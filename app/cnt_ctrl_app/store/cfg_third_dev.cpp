// External recorder, external audio and microphone equaliser settings.
#include <atomic>
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/cfg_third_dev.h"
#include "lib/records/record_file.h"
#include "lib/records/records_defaults.h"

namespace {

CfgRecord<cnt_rec_dev_cfg> gThirdRecCfg;
CfgRecord<third_aud_dev_cfg> gThirdAudCfg;
CfgRecord<cnt_5g_mic_cfg> g5GMicCfg;
// The running states are kept apart from the saved record: they can be read without its mutex, and
// loading or saving the settings leaves them alone.
std::atomic<uint8_t> gThirdAudMainStat{0};
std::atomic<uint8_t> gThirdAudMicStat{0};

constexpr size_t kRtspUrlMax = 127;

// Reads the stream address into the record's field (under its lock).
void read_rtsp_url_locked()
{
    // Cleared first, so a shorter address leaves no tail of the old one and a failed read yields
    // an empty string.
    std::memset(gThirdRecCfg.data.rtsp_url, 0, sizeof gThirdRecCfg.data.rtsp_url);
    if (record_file_read(REC_PATH_RTSP_URL, gThirdRecCfg.data.rtsp_url, kRtspUrlMax) < 0) {
        cfg_err_read(REC_PATH_RTSP_URL);
    }
}

// Corrects the baud code of a record under its lock; the code it then holds.
template <typename T>
uint8_t fix_baud_in_memory(CfgRecord<T>& rec)
{
    // The assignment's value is the corrected code, so correcting and returning it happen under a
    // single lock.
    return rec.with([](T& c) { return c.baud_rate = third_dev_baud_code(c.baud_rate); });
}

}  // namespace

// Code 8 becomes 5, while 4 stays 4. Applying it twice changes nothing, so load, save and the
// in-memory fix can all call it freely.
uint8_t third_dev_baud_code(uint8_t code)
{
    return (code == 0 || code == 1 || code == 8 || code == 9) ? 5 : code;
}

void load_sys_third_rec_cfg()
{
    gThirdRecCfg.lock();
    cnt_rec_dev_cfg& r = gThirdRecCfg.data;
    std::memset(&r, 0, sizeof r);
    if (record_file_read(REC_PATH_THIRD_REC, &r, sizeof r) < 0) {
        records_main_dft_third_rec_cfg(&r);
        cfg_err_read(REC_PATH_THIRD_REC);
    } else {
        // The sync value in the file is ignored: each load from a file starts again at 0.
        r.syncVal = 0;
        r.baud_rate = third_dev_baud_code(r.baud_rate);
    }
    // Must follow the record read, which fills the whole struct including rtsp_url; the address
    // file then has the last word.
    read_rtsp_url_locked();
    gThirdRecCfg.unlock();
}

void save_sys_third_rec_cfg(cnt_rec_dev_cfg* dataP)
{
    if (dataP == nullptr) return;
    // Changes the caller's record too, so the caller sees the code that was actually stored.
    dataP->baud_rate = third_dev_baud_code(dataP->baud_rate);
    gThirdRecCfg.lock();
    gThirdRecCfg.data = *dataP;
    int rc = cfg_write_record(REC_PATH_THIRD_REC, &gThirdRecCfg.data, sizeof gThirdRecCfg.data);
    gThirdRecCfg.unlock();
    // The reload takes the lock again, after its release above. Afterwards memory holds syncVal 0
    // and the address from its own file, whatever dataP carried in those fields.
    if (rc == 0) load_sys_third_rec_cfg();
}

void load_sys_third_rec_rtsp_url()
{
    gThirdRecCfg.lock();
    read_rtsp_url_locked();
    gThirdRecCfg.unlock();
}

// Replaces the file only, without a terminating null. The address in memory changes at the next
// load_sys_third_rec_rtsp_url or full record load.
void save_sys_third_rec_rtsp_url(const char* pRtspUrl)
{
    if (pRtspUrl == nullptr) return;
    if (record_file_replace(REC_PATH_RTSP_URL, pRtspUrl, std::strlen(pRtspUrl)) != 0) cfg_err_write(REC_PATH_RTSP_URL);
}

void reset_third_sync_val()
{
    gThirdRecCfg.with([](cnt_rec_dev_cfg& c) { c.syncVal = 0; });
}

StoreGuard<const cnt_rec_dev_cfg> sys_cfg_get_third_rec_cfg()
{
    return gThirdRecCfg.guard();
}

uint8_t sys_cfg_fix_third_rec_baud()
{
    return fix_baud_in_memory(gThirdRecCfg);
}

int sys_cfg_get_embeded_rec_dev_flag()
{
    return gThirdRecCfg.with([](const cnt_rec_dev_cfg& c) { return static_cast<int>(c.recEnFlag); });
}

int sys_cfg_get_rec_pwr_linkage_flag()
{
    return gThirdRecCfg.with([](const cnt_rec_dev_cfg& c) { return static_cast<int>(c.pwrLinkage); });
}

// Goes straight to the file; no copy is kept in memory here.
void set_rec_cfg(const record_cfg* cfg)
{
    if (cfg == nullptr) return;
    cfg_write_record(REC_PATH_REC_CFG, cfg, sizeof *cfg);
}

// ---- External audio ------------------------------------------------------------------
void load_third_aud_dev_cfg()
{
    third_aud_dev_cfg a{};
    // Without a file the record is all zero, so both audio devices read as not enabled.
    if (record_file_read(REC_PATH_THIRD_AUD, &a, sizeof a) == RECORD_FILE_NO_OPEN) {
        std::memset(&a, 0, sizeof a);
        cfg_err_read(REC_PATH_THIRD_AUD);
    }
    gThirdAudCfg.with([&](third_aud_dev_cfg& c) { c = a; });
}

void save_third_aud_dev_cfg(const third_aud_dev_cfg* dataP)
{
    if (dataP == nullptr) return;
    gThirdAudCfg.lock();
    gThirdAudCfg.data = *dataP;
    cfg_write_record(REC_PATH_THIRD_AUD, &gThirdAudCfg.data, sizeof gThirdAudCfg.data);
    gThirdAudCfg.unlock();
}

StoreGuard<const third_aud_dev_cfg> sys_get_third_aud_dev_cfg()
{
    return gThirdAudCfg.guard();
}

uint8_t sys_fix_third_aud_baud()
{
    return fix_baud_in_memory(gThirdAudCfg);
}

StoreGuard<const third_aud_cmd> sys_get_third_aud_cmd(uint8_t audType)
{
    // Any type other than main selects the microphone part, so callers must pass one of the two
    // device types. The guard covers the whole record, not just the selected part.
    third_aud_cmd* cmd = audType == eTHIRD_AUD_DEV_MAIN ? &gThirdAudCfg.data.main : &gThirdAudCfg.data.mic;
    return StoreGuard<const third_aud_cmd>(cmd, &gThirdAudCfg.mu);
}

uint8_t sys_get_third_aud_ctrl_enable(uint8_t audType)
{
    // The "all" type has no enable flag of its own and gives 0, as does an unknown type.
    return gThirdAudCfg.with([audType](const third_aud_dev_cfg& c) -> uint8_t {
        if (audType == eTHIRD_AUD_DEV_MAIN) return c.main.enable;
        if (audType == eTHIRD_AUD_DEV_MIC) return c.mic.enable;
        return 0;
    });
}

uint8_t sys_get_third_audio_state(uint8_t audType)
{
    if (audType == eTHIRD_AUD_DEV_MAIN) return gThirdAudMainStat.load();
    if (audType == eTHIRD_AUD_DEV_MIC) return gThirdAudMicStat.load();
    return 0;
}

// A single type is set without a look at its enable flag, while "all" reaches only the enabled
// devices: with main enabled and the microphone disabled, only the main state changes.
void sys_set_third_audio_state(uint8_t audType, uint8_t stat)
{
    switch (audType) {
    case eTHIRD_AUD_DEV_MAIN:
        gThirdAudMainStat.store(stat);
        break;
    case eTHIRD_AUD_DEV_MIC:
        gThirdAudMicStat.store(stat);
        break;
    case eTHIRD_AUD_DEV_ALL:
        if (sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MAIN) != 0) gThirdAudMainStat.store(stat);
        if (sys_get_third_aud_ctrl_enable(eTHIRD_AUD_DEV_MIC) != 0) gThirdAudMicStat.store(stat);
        break;
    default:
        break;
    }
}

// Here "all" clears both states regardless of the enable flags, so a device disabled in the
// meantime does not keep an old state.
void sys_reset_third_aud_stat(uint8_t audType)
{
    if (audType == eTHIRD_AUD_DEV_MAIN || audType == eTHIRD_AUD_DEV_ALL) gThirdAudMainStat.store(0);
    if (audType == eTHIRD_AUD_DEV_MIC || audType == eTHIRD_AUD_DEV_ALL) gThirdAudMicStat.store(0);
}

// ---- Microphone equaliser -----------------------------------------------------------------
void load_sys_5g_mic_cfg()
{
    cnt_5g_mic_cfg m{};
    long n = record_file_read(REC_PATH_5G_MIC, &m, sizeof m);
    if (n < 0) {
        // Any failed read gives the defaults, but only a file that cannot be opened is reported.
        records_main_dft_5g_mic_cfg(&m);
        if (n == RECORD_FILE_NO_OPEN) cfg_err_read(REC_PATH_5G_MIC);
    }
    g5GMicCfg.with([&](cnt_5g_mic_cfg& c) { c = m; });
}

void save_sys_5g_mic_cfg(const cnt_5g_mic_cfg* dataP)
{
    if (dataP == nullptr) return;
    // Held across the copy and the write, so the file receives exactly the record that memory
    // holds.
    g5GMicCfg.lock();
    g5GMicCfg.data = *dataP;
    cfg_write_record(REC_PATH_5G_MIC, &g5GMicCfg.data, sizeof g5GMicCfg.data);
    g5GMicCfg.unlock();
}

uint8_t sys_get_5g_mic_ffp_enable()
{
    return g5GMicCfg.with([](const cnt_5g_mic_cfg& c) { return c.ffpEnable; });
}

StoreGuard<const cnt_5g_mic_cfg> sys_get_5g_mic_cfg()
{
    return g5GMicCfg.guard();
}
