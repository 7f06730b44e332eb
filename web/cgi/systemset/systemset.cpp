// systemset: takes the system settings form and sends the main settings, the
// two projector records and the screens record to the main program.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/form_fields.h"

namespace {

// Hexadecimal command fields: read up to 127 characters, pack up to 126 digits.
const size_t kCmdTextSize = 128;
// Two digits make a byte, so 126 digits fill 63 bytes.
const size_t kCmdDigits = 126;

// A text field converted to GB2312 into at most keep bytes of the field,
// whole characters only.
void form_gb_text(const char* name, char* field, size_t keep)
{
    // UTF-8 can take more bytes than the same text in GB2312, so the buffer is sized from the
    // bytes to keep, with one more for the closing zero.
    std::vector<char> utf(rec_gb_utf_max(keep) + 1, '\0');
    cgiFormStringNoNewlines(name, utf.data(), static_cast<int>(utf.size()));
    // An empty form field gives length 0. Callers that need a closing zero in the record pass a
    // keep one below the field size and rely on the record being cleared beforehand.
    u2g(utf.data(), std::strlen(utf.data()), field, keep);
}

// The slot must have REC_CMD_SLOT_64 bytes; the projector commands share this one size.
void read_cmd(const char* name, uint8_t* slot)
{
    form_cmd(name, slot, REC_CMD_SLOT_64, kCmdTextSize, kCmdDigits);
}

// A dotted IPv4 address in host byte order; 0xFFFFFFFF when it is not one.
uint32_t screen_ip(const char* name)
{
    char text[16] = {};
    cgiFormStringNoNewlines(name, text, sizeof text);
    in_addr a;
    // inet_pton also refuses an empty text, so a blank field gives all ones and not 0. The swap to
    // host order lets systemget print the top byte first.
    return inet_pton(AF_INET, text, &a) == 1 ? ntohl(a.s_addr) : 0xFFFFFFFFu;
}

// Projector n ("prj1" or "prj2") from its own fields.
void read_projector(const char* prefix, central_projector_cfg_t* prj)
{
    const std::string pre = std::string(prefix) + "_";
    auto field = [&pre](const char* rest) { return pre + rest; };
    // The field names must match the keys print_projector in systemget prints, or a saved value
    // would not return to its form field.
    prj->screen_scroll_time = static_cast<uint32_t>(form_int(field("scr_time").c_str()));
    prj->power_off_delay = static_cast<uint32_t>(form_int(field("off_delay").c_str()));
    // One byte is held back so that the type text always ends in the zero of the cleared record.
    form_gb_text(field("type").c_str(), prj->projector_type, sizeof prj->projector_type - 1);
    prj->project_cmd.check_bit = static_cast<uint8_t>(form_select(field("check_bit").c_str(), 3));
    prj->project_cmd.data_bit = static_cast<uint8_t>(form_select(field("data_bit").c_str(), 4));
    prj->project_cmd.stop_bit = static_cast<uint8_t>(form_select(field("stop_bit").c_str(), 3));
    prj->project_cmd.baund_rate = static_cast<uint8_t>(form_select(field("baund_rate").c_str(), 12));
    read_cmd(field("open_cmd").c_str(), prj->project_cmd.cmd_open);
    read_cmd(field("close_cmd").c_str(), prj->project_cmd.cmd_close);
    read_cmd(field("ch1_cmd").c_str(), prj->project_cmd.cmd_chnn1);
    read_cmd(field("ch2_cmd").c_str(), prj->project_cmd.cmd_chnn2);
    read_cmd(field("ch3_cmd").c_str(), prj->project_cmd.cmd_chnn3);
    read_cmd(field("ch4_cmd").c_str(), prj->project_cmd.cmd_chnn4);
    prj->serial_chnn.pc = static_cast<uint8_t>(form_select(field("pc_chann").c_str(), 4));
    prj->serial_chnn.ext1 = static_cast<uint8_t>(form_select(field("ext1_chann").c_str(), 4));
    prj->serial_chnn.ext2 = static_cast<uint8_t>(form_select(field("ext2_chann").c_str(), 4));
    prj->serial_chnn.brdVideo = static_cast<uint8_t>(form_select(field("brd_chann").c_str(), 4));
}

// Packs several form fields into single bytes; print_main in systemget takes them apart with the
// same masks.
void read_main(central_ctrl_cfg* cfg)
{
    // The room name and location may fill their fields without a zero.
    form_gb_text("name", cfg->name, sizeof cfg->name);
    form_gb_text("desc", cfg->desc, sizeof cfg->desc);
    // Enabled 1 with power option 2 is stored as 0x21.
    cfg->system_cfg = static_cast<uint8_t>((form_radio("sys_enabled") & 0x0F) | (form_select("sys_pwr_opt", 4) << 4));
    cfg->auto_brdcast_cfg =
        static_cast<uint8_t>((form_radio("auto_broadcast") & 0x01) | ((form_int("line1_att") & 0x07) << 2) |
                             ((form_int("line2_att") & 0x07) << 5));
    // The flags take the upper four bits; the lower four are stored as 0.
    uint8_t links = 0;
    if (form_checked("prj_link_act")) links |= 0x10;
    if (form_checked("pc_link_act")) links |= 0x20;
    if (form_checked("mic_link_act")) links |= 0x40;
    if (form_checked("hdbt_link_act")) links |= 0x80;
    cfg->external_amp_cfg = links;
    cfg->vga_resolution = static_cast<uint8_t>(form_select("dev", 7));
    cfg->brdcast_turnoff_delay = static_cast<uint32_t>(form_int("bdelay"));
    uint8_t flags = 0;
    // Stored inverted: the bit is set when the box is not ticked, which is how print_main reads
    // it.
    if (!form_checked("hdmi_audio")) flags |= 0x01;
    if (form_checked("video_brt")) flags |= 0x02;
    if (form_checked("dspenable")) flags |= 0x04;
    if (form_checked("mic1_pwr")) flags |= 0x08;
    if (form_checked("mic2_pwr")) flags |= 0x10;
    if (form_checked("hdmi_edid")) flags |= 0x80;
    cfg->reserved2 = flags;
    cfg->default_av_src = static_cast<uint8_t>(form_select("video_dev", 4));
}

// The older projector fields of the main record mirror projector 1.
void mirror_projector1(const central_projector_cfg_t& prj, central_ctrl_cfg* cfg)
{
    // Needs prj already filled from the form. systemget falls back on these copies when projector
    // 1's own record cannot be read.
    cfg->screen_scroll_time = prj.screen_scroll_time;
    cfg->power_off_delay = prj.power_off_delay;
    // Copies by the size of the main record's field, so projector_type must be at least that long.
    std::memcpy(cfg->proj_type, prj.projector_type, sizeof cfg->proj_type);
    cfg->project_cmd.check_bit = prj.project_cmd.check_bit;
    cfg->project_cmd.stop_bit = prj.project_cmd.stop_bit;
    cfg->project_cmd.data_bit = prj.project_cmd.data_bit;
    cfg->project_cmd.baund_rate = prj.project_cmd.baund_rate;
    std::memcpy(cfg->project_cmd.cmd_open, prj.project_cmd.cmd_open, REC_CMD_SLOT_64);
    std::memcpy(cfg->project_cmd.cmd_close, prj.project_cmd.cmd_close, REC_CMD_SLOT_64);
    // Channel 1 is the VGA command and channel 2 the video command, as the
    // main program maps the older slots.
    std::memcpy(cfg->project_cmd.cmd_vga, prj.project_cmd.cmd_chnn1, REC_CMD_SLOT_64);
    std::memcpy(cfg->project_cmd.cmd_video, prj.project_cmd.cmd_chnn2, REC_CMD_SLOT_64);
}

void read_audio(central_ctrl_cfg* cfg)
{
    cfg->audio_amp = static_cast<uint8_t>(form_select("audio_amp", 4));
    cfg->mic_amp = static_cast<uint8_t>(form_select("mic_amp", 4));
    // The cast keeps the low eight bits of the number.
    cfg->default_audio_vol = static_cast<uint8_t>(form_int("audio_vol"));
    cfg->audio_bass = static_cast<uint8_t>(form_int("audio_bass"));
    cfg->audio_treble = static_cast<uint8_t>(form_int("audio_treble"));
    cfg->mic_treble = static_cast<uint8_t>(form_int("mic_treble"));
    cfg->mic_bass = static_cast<uint8_t>(form_int("mic_bass"));
    cfg->default_mic_vol = static_cast<uint8_t>(form_int("mic_vol"));
    cfg->brd_vol = static_cast<uint8_t>(form_int("brd_vol"));
    // 255: keep the last volume.
    if (form_checked("audio_keep")) cfg->default_audio_vol = 255;
    // Like the audio box above, this must follow the reading of the volume, because it replaces
    // the number from the form.
    if (form_checked("mic_keep")) cfg->default_mic_vol = 255;
    // Comes from the same form field as projector 1's scroll time, so it equals the value
    // mirror_projector1 has copied.
    cfg->screen_scroll_time = static_cast<uint32_t>(form_int("prj1_scr_time"));
}

// Expects a cleared record, since screenNum is counted up from what it holds.
void read_screens(huaWeiScreenCfgInfo_t* scr)
{
    scr->isPwrCtrl = form_checked("huaweiscr_isPwr") ? 1 : 0;
    const char* ctrlKeys[2] = {"huaweiscr1_isCtrl", "huaweiscr2_isCtrl"};
    const char* ipKeys[2] = {"huaweiscr1_ipaddr", "huaweiscr2_ipaddr"};
    for (int i = 0; i < 2; ++i) {
        // Screen ids start at 1 while the array starts at 0.
        scr->otherCfg[i].scrId = static_cast<uint8_t>(i + 1);
        scr->otherCfg[i].isCtrl = form_checked(ctrlKeys[i]) ? 1 : 0;
        scr->otherCfg[i].ip = screen_ip(ipKeys[i]);
        // Counts the controlled screens only: with just the second ticked, screenNum is 1 although
        // that screen's id is 2.
        scr->screenNum = static_cast<uint8_t>(scr->screenNum + scr->otherCfg[i].isCtrl);
    }
    cgiFormStringNoNewlines("huaweiscr_username", scr->userName, sizeof scr->userName);
    cgiFormStringNoNewlines("huaweiscr_password", scr->passWord, sizeof scr->passWord);
    // An empty password field keeps the stored password.
    if (scr->passWord[0] == '\0') {
        // Read into a separate struct so that the other values from the form are not overwritten.
        // systemget sends the password field empty, so saving an untouched page ends up here; if
        // the read fails, the password stays empty.
        huaWeiScreenCfgInfo_t stored;
        if (cgi_read_file(REC_PATH_HUAWEI_SCREEN, &stored, sizeof stored) == CGI_SUCCESS) {
            std::memcpy(scr->passWord, stored.passWord, sizeof scr->passWord);
        }
    }
}

}  // namespace

int cgiMain()
{
    central_ctrl_cfg cfg;
    central_projector_cfg_t prj1;
    central_projector_cfg_t prj2;
    huaWeiScreenCfgInfo_t scr;
    // The records go out as raw bytes and the readers do not set every field, so the rest has to
    // be zero. The count in read_screens and the closing zeros of the type texts depend on this
    // too.
    std::memset(&cfg, 0, sizeof cfg);
    std::memset(&prj1, 0, sizeof prj1);
    std::memset(&prj2, 0, sizeof prj2);
    std::memset(&scr, 0, sizeof scr);

    read_main(&cfg);
    read_projector("prj1", &prj1);
    // Must come after projector 1 is read; earlier it would copy zeros into the main record.
    mirror_projector1(prj1, &cfg);
    read_audio(&cfg);
    read_projector("prj2", &prj2);
    read_screens(&scr);

    // Each record travels as its own message with the struct's full size, so its layout must match
    // what the receiver expects.
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_FIRST_PROJECTOR_CFG, reinterpret_cast<const uint8_t*>(&prj1), sizeof prj1);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_HDBT_CFG, reinterpret_cast<const uint8_t*>(&prj2), sizeof prj2);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_SYS_CFG, reinterpret_cast<const uint8_t*>(&cfg), sizeof cfg);
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_HUAWEI_SCR_CFG, reinterpret_cast<const uint8_t*>(&scr), sizeof scr);
    // No file is written here, while systemget reads its values from files. The answer is held
    // back two seconds after the last message, which also delays a page that reloads on it.
    cgi_sleep_ms(2000);
    cgi_response_print(CGI_SUCCESS, nullptr);
    return 0;
}
