// extaudioget: prints the stored external audio settings as a key list.
#include <cstring>
#include <string>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/key_list.h"

namespace {

// One channel: its enable flag is printed before, its five commands here.
void print_channel(const char* name, const third_aud_cmd& ch)
{
    const std::string n(name);
    const struct {
        const char* len;
        const char* cmd;
        const uint8_t* slot;
    } cmds[] = {
        {"_cmd_pwr_on_len", "_cmd_pwron", ch.cmd_pwron},         {"_cmd_mute_len", "_cmd_mute", ch.cmd_mute},
        {"_cmd_unmute_len", "_cmd_unmute", ch.cmd_unmute},       {"_cmd_vol_up_len", "_cmd_vol_up", ch.cmd_vol_up},
        {"_cmd_vol_down_len", "_cmd_vol_down", ch.cmd_vol_down},
    };
    for (const auto& c : cmds) cgi_print_cmd_slot((n + c.len).c_str(), (n + c.cmd).c_str(), c.slot, REC_CMD_SLOT_32);
}

}  // namespace

int cgiMain()
{
    // Whatever part of the file could be read stays over the zero record.
    third_aud_dev_cfg aud;
    std::memset(&aud, 0, sizeof aud);
    cgi_read_file(REC_PATH_THIRD_AUD, &aud, sizeof aud);
    if (aud.baud_rate == 0) aud.baud_rate = 11;

    cgi_key_list_begin();
    cgi_print_key_num("check_bit", aud.check_bit);
    cgi_print_key_num("data_bit", aud.data_bit);
    cgi_print_key_num("stop_bit", aud.stop_bit);
    cgi_print_key_num("baud_rate", aud.baud_rate);
    cgi_print_cmd_slot("system_cmd_pwron_len", "system_cmd_pwron", aud.system_cmd_pwron, REC_CMD_SLOT_32);
    cgi_print_cmd_slot("system_cmd_pwroff_len", "system_cmd_pwroff", aud.system_cmd_pwroff, REC_CMD_SLOT_32);
    cgi_print_key_flag("main_enable", aud.main.enable != 0);
    cgi_print_key_flag("mic_enable", aud.mic.enable != 0);
    print_channel("main", aud.main);
    print_channel("mic", aud.mic);
    cgi_key_list_end();
    return 0;
}
