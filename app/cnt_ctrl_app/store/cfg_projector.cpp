// The two projector records and their older home in the main record.
#include <cstring>

#include "app/cnt_ctrl_app/store/board_type.h"
#include "app/cnt_ctrl_app/store/cfg_internal.h"
#include "app/cnt_ctrl_app/store/store_cfg.h"
#include "lib/records/record_file.h"

namespace {

// Holds two projector records, each with its own lock and file. The first one also has a
// counterpart in the main record: at load its file wins and is copied there, and without a file it
// is built from the main record and saved. load_config therefore has to run before
// load_first_prj_cfg. Later saves of the first projector do not update the main record. The
// getters read memory, and some of them turn stored codes or small values into usable ones.
CfgRecord<cnt_projector_cfg> gFirstPrjCfg;
CfgRecord<cnt_projector_cfg> gHdbtPrjCfg;

// Packs four selections into one byte, two bits each with pc lowest. pc 1, ext1 2, ext2 3 and
// brdVideo 0 give 1 + 8 + 48 = 57, or 0x39. prj_from_main unpacks the same layout, so the two must
// change together.
uint8_t pack_chnn(const projector_serial_chnn& s)
{
    return static_cast<uint8_t>((s.pc & 3) | ((s.ext1 & 3) << 2) | ((s.ext2 & 3) << 4) | ((s.brdVideo & 3) << 6));
}

void prj_from_main(const central_ctrl_cfg& m, cnt_projector_cfg* p)
{
    // Fields with no source in the main record stay 0 and do not carry stray bytes into the file
    // that load_first_prj_cfg writes.
    std::memset(p, 0, sizeof *p);
    p->screen_scroll_time = m.screen_scroll_time;
    p->power_off_delay = m.power_off_delay;
    std::memcpy(p->projector_type, m.proj_type, sizeof p->projector_type);
    p->project_cmd.check_bit = m.project_cmd.check_bit;
    p->project_cmd.stop_bit = m.project_cmd.stop_bit;
    p->project_cmd.data_bit = m.project_cmd.data_bit;
    p->project_cmd.baund_rate = m.project_cmd.baund_rate;
    std::memcpy(p->project_cmd.cmd_open, m.project_cmd.cmd_open, REC_CMD_SLOT_64);
    std::memcpy(p->project_cmd.cmd_close, m.project_cmd.cmd_close, REC_CMD_SLOT_64);
    // The main record's vga and video commands correspond to channels 1 and 2 here; prj_to_main
    // uses the same pairing in reverse.
    std::memcpy(p->project_cmd.cmd_chnn1, m.project_cmd.cmd_vga, REC_CMD_SLOT_64);
    std::memcpy(p->project_cmd.cmd_chnn2, m.project_cmd.cmd_video, REC_CMD_SLOT_64);
    p->serial_chnn.pc = m.reserved & 3;
    p->serial_chnn.ext1 = (m.reserved >> 2) & 3;
    p->serial_chnn.ext2 = (m.reserved >> 4) & 3;
    p->serial_chnn.brdVideo = (m.reserved >> 6) & 3;
}

// Passed to cfg_main_modify, so it runs under cfg_mutex. arg must point to a cnt_projector_cfg,
// since the cast cannot check it.
void prj_to_main(central_ctrl_cfg& m, const void* arg)
{
    const cnt_projector_cfg* p = static_cast<const cnt_projector_cfg*>(arg);
    m.screen_scroll_time = p->screen_scroll_time;
    m.power_off_delay = p->power_off_delay;
    std::memcpy(m.proj_type, p->projector_type, sizeof m.proj_type);
    m.project_cmd.check_bit = p->project_cmd.check_bit;
    m.project_cmd.stop_bit = p->project_cmd.stop_bit;
    m.project_cmd.data_bit = p->project_cmd.data_bit;
    m.project_cmd.baund_rate = p->project_cmd.baund_rate;
    std::memcpy(m.project_cmd.cmd_open, p->project_cmd.cmd_open, REC_CMD_SLOT_64);
    std::memcpy(m.project_cmd.cmd_close, p->project_cmd.cmd_close, REC_CMD_SLOT_64);
    std::memcpy(m.project_cmd.cmd_vga, p->project_cmd.cmd_chnn1, REC_CMD_SLOT_64);
    std::memcpy(m.project_cmd.cmd_video, p->project_cmd.cmd_chnn2, REC_CMD_SLOT_64);
    m.reserved = pack_chnn(p->serial_chnn);
}

// Memory and file are updated under one lock, so two concurrent saves cannot leave them with
// different records. A null cfg changes nothing.
void save_prj(CfgRecord<cnt_projector_cfg>& rec, const char* path, const cnt_projector_cfg* cfg)
{
    if (cfg == nullptr) return;
    rec.lock();
    rec.data = *cfg;
    cfg_write_record(path, &rec.data, sizeof rec.data);
    rec.unlock();
}

// The stored stop_bit is a code and not the count itself: 1 means 2 and 2 means 1. Other codes,
// including the 0 of a zeroed record, give 3.
int act_num(uint8_t stopBit)
{
    return stopBit == 1 ? 2 : stopBit == 2 ? 1 : 3;
}

// Translates the data_bit code in the same way; a zeroed record gives 5.
int act_intvl(uint8_t dataBit)
{
    return dataBit == 1 ? 8 : dataBit == 2 ? 10 : dataBit == 3 ? 15 : 5;
}

}  // namespace

void load_first_prj_cfg()
{
    cnt_projector_cfg p{};
    if (record_file_read(REC_PATH_FIRST_PRJ, &p, sizeof p) >= 0) {
        gFirstPrjCfg.with([&](cnt_projector_cfg& c) { c = p; });
        // Changes the main record in memory without marking a write-back, so devcfg receives these
        // values only with a later save.
        cfg_main_modify(prj_to_main, &p);
        return;
    }
    // Working from a copy means cfg_mutex is not held while the projector's own lock is taken and
    // its file is written.
    central_ctrl_cfg main = sys_cfg_get_sys_cfg_copy();
    prj_from_main(main, &p);
    save_prj(gFirstPrjCfg, REC_PATH_FIRST_PRJ, &p);
}

void load_hdbt_prj_cfg()
{
    cnt_projector_cfg p{};
    long n = record_file_read(REC_PATH_HDBT_PRJ, &p, sizeof p);
    // A missing file is reported but not created, unlike the first projector's, because the main
    // record has no older values for this one.
    if (n == RECORD_FILE_NO_OPEN) {
        std::memset(&p, 0, sizeof p);
        cfg_err_read(REC_PATH_HDBT_PRJ);
    }
    gHdbtPrjCfg.with([&](cnt_projector_cfg& c) { c = p; });
}

void save_first_prj_cfg(const cnt_projector_cfg* cfg)
{
    save_prj(gFirstPrjCfg, REC_PATH_FIRST_PRJ, cfg);
}

void save_hdbt_prj_cfg(const cnt_projector_cfg* cfg)
{
    save_prj(gHdbtPrjCfg, REC_PATH_HDBT_PRJ, cfg);
}

StoreGuard<const cnt_projector_cfg> sys_cfg_get_first_projector_cfg()
{
    return gFirstPrjCfg.guard();
}

StoreGuard<const cnt_projector_cfg> sys_cfg_get_hdbt_cfg()
{
    return gHdbtPrjCfg.guard();
}

StoreGuard<const projector_cmd> sys_cfg_get_prj_cmd()
{
    // Exposes only the command part, but under the lock of the whole record, so it excludes a
    // concurrent save_first_prj_cfg.
    return StoreGuard<const projector_cmd>(&gFirstPrjCfg.data.project_cmd, &gFirstPrjCfg.mu);
}

StoreGuard<const projector_cmd> sys_cfg_get_hdbt_prj_cmd()
{
    return StoreGuard<const projector_cmd>(&gHdbtPrjCfg.data.project_cmd, &gHdbtPrjCfg.mu);
}

StoreGuard<const char> sys_cfg_get_prj1_type()
{
    return StoreGuard<const char>(gFirstPrjCfg.data.projector_type, &gFirstPrjCfg.mu);
}

// The delay is at least 5: a stored 0 or 3 gives 5, while 30 stays 30.
uint32_t sys_cfg_get_prj_pwr_off_delay()
{
    return gFirstPrjCfg.with([](const cnt_projector_cfg& c) { return c.power_off_delay < 5 ? 5u : c.power_off_delay; });
}

uint32_t sys_cfg_get_hdbt_prj_pwr_off_delay()
{
    return gHdbtPrjCfg.with([](const cnt_projector_cfg& c) { return c.power_off_delay < 5 ? 5u : c.power_off_delay; });
}

uint32_t sys_cfg_get_scr_scroll_delay()
{
    return gFirstPrjCfg.with([](const cnt_projector_cfg& c) { return c.screen_scroll_time; });
}

uint32_t sys_cfg_get_hdbt_prj_scr_scroll_delay()
{
    return gHdbtPrjCfg.with([](const cnt_projector_cfg& c) { return c.screen_scroll_time; });
}

projector_serial_chnn sys_cfg_get_first_prj_channel_select()
{
    return gFirstPrjCfg.with([](const cnt_projector_cfg& c) { return c.serial_chnn; });
}

// The second projector is the one kept in gHdbtPrjCfg.
projector_serial_chnn sys_cfg_get_second_prj_channel_select()
{
    return gHdbtPrjCfg.with([](const cnt_projector_cfg& c) { return c.serial_chnn; });
}

int sys_cfg_get_prj_open_close_act_num()
{
    return act_num(gFirstPrjCfg.with([](const cnt_projector_cfg& c) { return c.project_cmd.stop_bit; }));
}

int sys_cfg_get_hdbt_prj_open_close_act_num()
{
    return act_num(gHdbtPrjCfg.with([](const cnt_projector_cfg& c) { return c.project_cmd.stop_bit; }));
}

int sys_cfg_get_prj_open_close_act_intvl()
{
    return act_intvl(gFirstPrjCfg.with([](const cnt_projector_cfg& c) { return c.project_cmd.data_bit; }));
}

int sys_cfg_get_hdbt_prj_open_close_act_intvl()
{
    return act_intvl(gHdbtPrjCfg.with([](const cnt_projector_cfg& c) { return c.project_cmd.data_bit; }));
}

// Two board types report no screen whatever is stored. On the others a scroll time other than 0
// means that a screen is in use.
int sys_cfg_get_prj_scrn_used()
{
    eCntArchType arch = GetCntArchType();
    if (arch == CNT_ARCH_TYPE_ALL_IN_PC || arch == CNT_ARCH_TYPE_QM_XX) return 0;
    return sys_cfg_get_scr_scroll_delay() != 0 ? 1 : 0;
}

// Tests the other way round from the first projector: only one board type can report a screen
// here.
int sys_cfg_get_hdbt_prj_scrn_used()
{
    if (GetCntArchType() != CNT_ARCH_TYPE_NEW_V30_VTX) return 0;
    return sys_cfg_get_hdbt_prj_scr_scroll_delay() != 0 ? 1 : 0;
}
