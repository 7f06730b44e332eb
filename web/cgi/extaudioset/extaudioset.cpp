// extaudioset: takes the external audio form, writes the external audio
// record and sends it to the main program.
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/form_fields.h"

// The form keys are the ones extaudioget prints, so a key renamed here has to be renamed there
// too.
int cgiMain()
{
    third_aud_dev_cfg aud;
    // The struct is saved and sent as raw bytes, so it is cleared whole; a field not read below is
    // stored as 0.
    std::memset(&aud, 0, sizeof aud);
    aud.check_bit = static_cast<uint8_t>(form_select("check_bit", 3));
    aud.baud_rate = static_cast<uint8_t>(form_select("baud_rate", 12));
    aud.main.enable = form_checked("main_enable") ? 1 : 0;
    aud.mic.enable = form_checked("mic_enable") ? 1 : 0;
    form_cmd32("system_cmd_pwron", aud.system_cmd_pwron);
    form_cmd32("system_cmd_pwroff", aud.system_cmd_pwroff);
    form_cmd32("main_cmd_pwron", aud.main.cmd_pwron);
    form_cmd32("main_cmd_mute", aud.main.cmd_mute);
    form_cmd32("main_cmd_unmute", aud.main.cmd_unmute);
    form_cmd32("main_cmd_vol_up", aud.main.cmd_vol_up);
    form_cmd32("main_cmd_vol_down", aud.main.cmd_vol_down);
    form_cmd32("mic_cmd_pwron", aud.mic.cmd_pwron);
    form_cmd32("mic_cmd_mute", aud.mic.cmd_mute);
    form_cmd32("mic_cmd_unmute", aud.mic.cmd_unmute);
    form_cmd32("mic_cmd_vol_up", aud.mic.cmd_vol_up);
    form_cmd32("mic_cmd_vol_down", aud.mic.cmd_vol_down);

    // File and message carry the same bytes. extaudioget reads the file back by the same sizeof,
    // so a change of the struct's layout affects both programs.
    return cgi_save_send_answer(REC_PATH_THIRD_AUD, CNT_CGI_MSG_TYPE_SET_TRD_AUD_CFG, &aud, sizeof aud, 1000);
}
