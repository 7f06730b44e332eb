// recorderset: takes the external recorder form, writes the recorder record
// and sends it to the main program.
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/form_fields.h"

int cgiMain()
{
    cnt_rec_dev_cfg rec;
    std::memset(&rec, 0, sizeof rec);
    rec.recEnFlag = form_checked("recenable") ? 1 : 0;
    rec.pwrLinkage = form_checked("linkenable") ? 1 : 0;
    // At most 30 characters; the field's last byte stays 0.
    char type[sizeof rec.rec_type - 1] = {};
    cgiFormStringNoNewlines("rec_type", type, sizeof type);
    u2g(type, sizeof type, rec.rec_type, sizeof rec.rec_type - 1);
    rec.check_bit = static_cast<uint8_t>(form_select("check_bit", 3));
    rec.data_bit = static_cast<uint8_t>(form_select("data_bit", 2));
    rec.stop_bit = static_cast<uint8_t>(form_select("stop_bit", 3));
    rec.baud_rate = static_cast<uint8_t>(form_select("baund_rate", 12));
    form_cmd32("open_cmd", rec.cmd_open);
    form_cmd32("close_cmd", rec.cmd_close);
    form_cmd32("start_cmd", rec.cmd_start);
    form_cmd32("stop_cmd", rec.cmd_stop);
    form_cmd32("pause_cmd", rec.cmd_pause);
    form_cmd32("resume_cmd", rec.cmd_resume);

    return cgi_save_send_answer(REC_PATH_THIRD_REC, CNT_CGI_MSG_TYPE_TRD_REC_CFG, &rec, sizeof rec, 1000);
}
