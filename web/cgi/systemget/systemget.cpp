// systemget: prints the stored system settings as one key list with the keys
// of the system settings form.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/key_list.h"

namespace {

// A GB2312 field printed whole as UTF-8.
void print_gb_text(const char* key, const char* field, size_t size)
{
    // The field can be full to its last byte with no closing zero, so its size is passed along.
    const std::string utf = g2u_field(field, size);
    cgi_print_key(key, utf.c_str(), utf.size());
}

// Unpacks the bytes that read_main in systemset packs; masks and shifts must stay the same in both
// programs.
void print_main(const central_ctrl_cfg& cfg)
{
    print_gb_text("name", cfg.name, sizeof cfg.name);
    print_gb_text("desc", cfg.desc, sizeof cfg.desc);
    // system_cfg holds two values: 0x21 gives 1 here from the low half and 2 for sys_pwr_opt from
    // the high half.
    cgi_print_key("sys_enabled", int2enable(cfg.system_cfg & 0x0F));
    cgi_print_key("auto_broadcast", int2enable(cfg.auto_brdcast_cfg & 0x01));
    cgi_print_key_num("sys_pwr_opt", cfg.system_cfg >> 4);
    // A stored 1 is shown as 0; other codes are printed unchanged.
    cgi_print_key_num("dev", cfg.vga_resolution == 1 ? 0 : cfg.vga_resolution);
    cgi_print_key_num("bdelay", cfg.brdcast_turnoff_delay);
    cgi_print_key_flag("prj_link_act", (cfg.external_amp_cfg & 0x10) != 0);
    cgi_print_key_flag("pc_link_act", (cfg.external_amp_cfg & 0x20) != 0);
    cgi_print_key_flag("mic_link_act", (cfg.external_amp_cfg & 0x40) != 0);
    cgi_print_key_flag("hdbt_link_act", (cfg.external_amp_cfg & 0x80) != 0);
    // This bit is inverted: set means off, so a zero byte shows hdmi_audio as on while the other
    // flags of the byte show as off.
    cgi_print_key_flag("hdmi_audio", (cfg.reserved2 & 0x01) == 0);
    cgi_print_key_flag("video_brt", (cfg.reserved2 & 0x02) != 0);
    cgi_print_key_flag("dspenable", (cfg.reserved2 & 0x04) != 0);
    cgi_print_key_flag("mic1_pwr", (cfg.reserved2 & 0x08) != 0);
    cgi_print_key_flag("mic2_pwr", (cfg.reserved2 & 0x10) != 0);
    cgi_print_key_flag("hdmi_edid", (cfg.reserved2 & 0x80) != 0);
    cgi_print_key_num("line1_att", (cfg.auto_brdcast_cfg >> 2) & 0x07);
    cgi_print_key_num("line2_att", (cfg.auto_brdcast_cfg >> 5) & 0x07);
}

// Projector 1 as the older fields of the main settings hold it.
void projector1_from_main(const central_ctrl_cfg& cfg, central_projector_cfg_t* prj)
{
    // The main settings have no commands for channels 3 and 4, so those slots stay zero. Clearing
    // also removes what a failed read left in prj.
    std::memset(prj, 0, sizeof *prj);
    prj->screen_scroll_time = cfg.screen_scroll_time;
    prj->power_off_delay = cfg.power_off_delay;
    // The target's size sets the length, so cfg.proj_type must not be shorter than projector_type.
    std::memcpy(prj->projector_type, cfg.proj_type, sizeof prj->projector_type);
    prj->project_cmd.check_bit = cfg.project_cmd.check_bit;
    prj->project_cmd.stop_bit = cfg.project_cmd.stop_bit;
    prj->project_cmd.data_bit = cfg.project_cmd.data_bit;
    prj->project_cmd.baund_rate = cfg.project_cmd.baund_rate;
    std::memcpy(prj->project_cmd.cmd_open, cfg.project_cmd.cmd_open, REC_CMD_SLOT_64);
    std::memcpy(prj->project_cmd.cmd_close, cfg.project_cmd.cmd_close, REC_CMD_SLOT_64);
    // The VGA command is channel 1 and the video command channel 2, the reverse of the copy in
    // systemset's mirror_projector1.
    std::memcpy(prj->project_cmd.cmd_chnn1, cfg.project_cmd.cmd_vga, REC_CMD_SLOT_64);
    std::memcpy(prj->project_cmd.cmd_chnn2, cfg.project_cmd.cmd_video, REC_CMD_SLOT_64);
    // One byte packs four two-bit numbers, lowest first: 0xE4 gives pc 0, ext1 1, ext2 2 and
    // brdVideo 3.
    prj->serial_chnn.pc = cfg.reserved & 0x03;
    prj->serial_chnn.ext1 = (cfg.reserved >> 2) & 0x03;
    prj->serial_chnn.ext2 = (cfg.reserved >> 4) & 0x03;
    prj->serial_chnn.brdVideo = (cfg.reserved >> 6) & 0x03;
}

// Prints one projector under its prefix, so the same code serves "prj1" and "prj2"; read_projector
// in systemset builds its field names the same way.
void print_projector(const char* prefix, const central_projector_cfg_t& prj)
{
    const std::string pre = std::string(prefix) + "_";
    // Returns a temporary string. Its c_str() is valid until the end of the call it is passed to,
    // so the pointer must not be kept.
    auto key = [&pre](const char* rest) { return pre + rest; };
    print_gb_text(key("type").c_str(), prj.projector_type, sizeof prj.projector_type);
    cgi_print_key_num(key("off_delay").c_str(), prj.power_off_delay);
    cgi_print_key_num(key("scr_time").c_str(), prj.screen_scroll_time);
    cgi_print_key_num(key("check_bit").c_str(), prj.project_cmd.check_bit);
    cgi_print_key_num(key("data_bit").c_str(), prj.project_cmd.data_bit);
    cgi_print_key_num(key("stop_bit").c_str(), prj.project_cmd.stop_bit);
    cgi_print_key_num(key("baund_rate").c_str(), prj.project_cmd.baund_rate);
    const struct {
        const char* name;
        const uint8_t* slot;
    } cmds[] = {
        {"open", prj.project_cmd.cmd_open}, {"close", prj.project_cmd.cmd_close}, {"ch1", prj.project_cmd.cmd_chnn1},
        {"ch2", prj.project_cmd.cmd_chnn2}, {"ch3", prj.project_cmd.cmd_chnn3},   {"ch4", prj.project_cmd.cmd_chnn4},
    };
    for (const auto& c : cmds) {
        // For prefix "prj1" and name "open" the keys are "prj1_open_len" and "prj1_open_cmd".
        cgi_print_cmd_slot(key((std::string(c.name) + "_len").c_str()).c_str(),
                           key((std::string(c.name) + "_cmd").c_str()).c_str(), c.slot, REC_CMD_SLOT_64);
    }
    cgi_print_key_num(key("pc_chann").c_str(), prj.serial_chnn.pc);
    cgi_print_key_num(key("ext1_chann").c_str(), prj.serial_chnn.ext1);
    cgi_print_key_num(key("ext2_chann").c_str(), prj.serial_chnn.ext2);
    cgi_print_key_num(key("brd_chann").c_str(), prj.serial_chnn.brdVideo);
}

// A volume of 255 is systemset's mark for keeping the last volume; it is printed as a plain
// number, so the page has to recognise it.
void print_audio(const central_ctrl_cfg& cfg)
{
    cgi_print_key_num("audio_amp", cfg.audio_amp);
    cgi_print_key_num("audio_vol", cfg.default_audio_vol);
    cgi_print_key_num("audio_treble", cfg.audio_treble);
    cgi_print_key_num("audio_bass", cfg.audio_bass);
    cgi_print_key_num("mic_amp", cfg.mic_amp);
    cgi_print_key_num("mic_vol", cfg.default_mic_vol);
    cgi_print_key_num("mic_treble", cfg.mic_treble);
    cgi_print_key_num("mic_bass", cfg.mic_bass);
    cgi_print_key_num("brd_vol", cfg.brd_vol);
}

// Dotted from the host-order value; "0" for 0.
void print_ip(const char* key, uint32_t ip)
{
    if (ip == 0) {
        cgi_print_key(key, "0");
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    cgi_print_key(key, text);
}

// systemset stores all ones for a screen address it could not read. Only 0 is printed as "0", so
// such an address appears as four times 255.
void print_screens(const huaWeiScreenCfgInfo_t& scr)
{
    cgi_print_key_flag("huaweiscr_isPwr", (scr.isPwrCtrl & 0x01) != 0);
    cgi_print_key_flag("huaweiscr1_isCtrl", scr.otherCfg[0].isCtrl != 0);
    print_ip("huaweiscr1_ipaddr", scr.otherCfg[0].ip);
    cgi_print_key_flag("huaweiscr2_isCtrl", scr.otherCfg[1].isCtrl != 0);
    print_ip("huaweiscr2_ipaddr", scr.otherCfg[1].ip);
    cgi_print_key("huaweiscr_username", scr.userName, sizeof scr.userName);
    // The password is never printed.
    cgi_print_key("huaweiscr_password", "");
}

}  // namespace

int cgiMain()
{
    central_ctrl_cfg cfg;
    int rc = cgi_read_file(REC_PATH_VAR_CONFIG, &cfg, sizeof cfg);
    // The main settings are the one record without a fallback. The failure is answered before the
    // key list begins, so the two replies cannot mix.
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return 1;
    }
    cgi_key_list_begin();
    print_main(cfg);

    cgi_print_key_num("video_dev", cfg.default_av_src);
    central_projector_cfg_t prj;
    // Without a projector 1 record of its own, the values come from the older fields of the main
    // settings.
    if (cgi_read_file(REC_PATH_FIRST_PRJ, &prj, sizeof prj) != CGI_SUCCESS) projector1_from_main(cfg, &prj);
    print_projector("prj1", prj);

    // prj still holds projector 1 here; without the clearing, a failed read would show its values
    // as projector 2.
    if (cgi_read_file(REC_PATH_HDBT_PRJ, &prj, sizeof prj) != CGI_SUCCESS) std::memset(&prj, 0, sizeof prj);
    print_projector("prj2", prj);

    print_audio(cfg);

    huaWeiScreenCfgInfo_t scr;
    if (cgi_read_file(REC_PATH_HUAWEI_SCREEN, &scr, sizeof scr) != CGI_SUCCESS) {
        std::memset(&scr, 0, sizeof scr);
        // With no screens record, power control is shown as on and the rest as empty or off.
        scr.isPwrCtrl = 1;
    }
    print_screens(scr);
    cgi_key_list_end();
    return 0;
}
