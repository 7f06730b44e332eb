// The 32-device RF linkage record and its 16-device mirror in the advanced
// settings.
#include <cstring>

#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/records/record_file.h"

namespace {

// The public functions below reach this record under its own mutex, either for one short access or
// through a guard that the caller holds.
CfgRecord<cnt_rf_link_cfg> gRfLinkCfg;

// Widens the 16-device settings to the 32-device record. The masks land in the low halves and 16
// delay bytes are copied per direction, so the upper devices get no links and zero delays.
void rf_from_adv(const cnt_sys_adv_cfg& a, cnt_rf_link_cfg* r)
{
    // Must come first: the delay bytes beyond the 16 copied below get their zeros only from here.
    std::memset(r, 0, sizeof *r);
    r->rf32ChannelDevOpenLink = a.rfDevOpenLink;
    r->rf32ChannelDevOpenAct = a.rfDevOpenAct;
    std::memcpy(r->rf32ChannelOpenLinkDelay, a.rfOpenLinkDelay, 16);
    r->rf32ChannelDevCloseLink = a.rfDevCloseLink;
    r->rf32ChannelDevCloseAct = a.rfDevCloseAct;
    std::memcpy(r->rf32ChannelCloseLinkDelay, a.rfCloseLinkDelay, 16);
    r->vx62Rf32ChannelDisF = a.vx62RfDisF;
    r->rf32ChannelDevPrjLink = a.rfDevPrjLink;
    r->rf32ChannelDevIoHighLink = a.rfDevIoHighLink;
    r->rf32ChannelDevIoHighAct = a.rfDevIoHighAct;
    r->rf32ChannelDevIoLowLink = a.rfDevIoLowLink;
    r->rf32ChannelDevIoLowAct = a.rfDevIoLowAct;
}

// Keeps the lower 16 devices of a 32-device mask: 0x00018003 becomes 0x8003, so the bit of the
// 17th device is dropped.
uint16_t low16(uint32_t v)
{
    return static_cast<uint16_t>(v & 0xFFFFu);
}

// Overwrites only the RF fields of *a, so the caller must pass a complete, current settings
// record. Links of the upper 16 devices have no place in it and stay only in the 32-device record.
void rf_to_adv(const cnt_rf_link_cfg& r, cnt_sys_adv_cfg* a)
{
    a->rfDevOpenLink = low16(r.rf32ChannelDevOpenLink);
    a->rfDevOpenAct = low16(r.rf32ChannelDevOpenAct);
    std::memcpy(a->rfOpenLinkDelay, r.rf32ChannelOpenLinkDelay, 16);
    a->rfDevCloseLink = low16(r.rf32ChannelDevCloseLink);
    a->rfDevCloseAct = low16(r.rf32ChannelDevCloseAct);
    std::memcpy(a->rfCloseLinkDelay, r.rf32ChannelCloseLinkDelay, 16);
    a->vx62RfDisF = low16(r.vx62Rf32ChannelDisF);
    a->rfDevPrjLink = low16(r.rf32ChannelDevPrjLink);
    a->rfDevIoHighLink = low16(r.rf32ChannelDevIoHighLink);
    a->rfDevIoHighAct = low16(r.rf32ChannelDevIoHighAct);
    a->rfDevIoLowLink = low16(r.rf32ChannelDevIoLowLink);
    a->rfDevIoLowAct = low16(r.rf32ChannelDevIoLowAct);
}

}  // namespace

void load_rf_link_cfg()
{
    cnt_rf_link_cfg r{};
    // A read that returns fewer bytes than the record still counts as success; the fields it did
    // not reach keep the zeros from the initialiser.
    if (record_file_read(REC_PATH_RF_LINK, &r, sizeof r) >= 0) {
        gRfLinkCfg.with([&](cnt_rf_link_cfg& c) { c = r; });
        return;
    }
    cnt_sys_adv_cfg a;
    // a is uninitialised, so it may be used only after a successful read. If that read fails too,
    // r is stored without conversion.
    if (cfg_read_adv_file(&a, false) >= 0) rf_from_adv(a, &r);
    // Memory and file are updated under one lock, so a save on another thread cannot slip between
    // them.
    gRfLinkCfg.lock();
    gRfLinkCfg.data = r;
    record_file_write(REC_PATH_RF_LINK, &r, sizeof r);
    gRfLinkCfg.unlock();
    cfg_err_read(REC_PATH_RF_LINK);
}

void save_rf_link_cfg(const cnt_rf_link_cfg* cfg)
{
    if (cfg == nullptr) return;
    // The local copy serves the file and, after the lock is released, the mirror, so both get the
    // same values even if the shared record changes meanwhile.
    cnt_rf_link_cfg r = *cfg;
    gRfLinkCfg.lock();
    gRfLinkCfg.data = r;
    int rc = cfg_write_record(REC_PATH_RF_LINK, &r, sizeof r);
    // Released before the advanced settings are read and saved, so this mutex is not held during
    // that second write.
    gRfLinkCfg.unlock();
    // The mirror is updated only after the main record has reached its file.
    if (rc != 0) return;
    cnt_sys_adv_cfg a = sys_cfg_get_adv_cfg_copy();
    rf_to_adv(r, &a);
    save_sys_adv_cfg(&a);
}

StoreGuard<const cnt_rf_link_cfg> sys_cfg_get_rf_link_cfg()
{
    return gRfLinkCfg.guard();
}

// Each generated getter locks, copies one field and unlocks. Two calls in a row may therefore
// straddle a save; use sys_cfg_get_rf_link_cfg when a link mask and its action mask must match.
#define RF_GETTER(fn, field)                                                      \
    uint32_t fn()                                                                 \
    {                                                                             \
        return gRfLinkCfg.with([](const cnt_rf_link_cfg& c) { return c.field; }); \
    }

RF_GETTER(sys_cfg_get_rf_32_channel_dev_open_link_cfg, rf32ChannelDevOpenLink)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_open_link_act_cfg, rf32ChannelDevOpenAct)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_close_link_cfg, rf32ChannelDevCloseLink)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_close_link_act_cfg, rf32ChannelDevCloseAct)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_prj_link_cfg, rf32ChannelDevPrjLink)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_io_high_event_link_cfg, rf32ChannelDevIoHighLink)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_io_high_event_link_act_cfg, rf32ChannelDevIoHighAct)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_io_low_event_link_act_cfg, rf32ChannelDevIoLowAct)
RF_GETTER(sys_cfg_get_rf_32_channel_dev_io_low_event_link_cfg, rf32ChannelDevIoLowLink)
RF_GETTER(sys_cfg_get_vx62_rf_32_channel_disable_flag, vx62Rf32ChannelDisF)

StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_open_link_time()
{
    // The array's address is fixed, so it can be formed before the mutex is taken. The bytes may
    // be read only while the returned guard lives.
    return StoreGuard<const uint8_t>(gRfLinkCfg.data.rf32ChannelOpenLinkDelay, &gRfLinkCfg.mu);
}

StoreGuard<const uint8_t> sys_cfg_get_rf_32_channel_dev_close_link_time()
{
    return StoreGuard<const uint8_t>(gRfLinkCfg.data.rf32ChannelCloseLinkDelay, &gRfLinkCfg.mu);
}
