// recorderget: prints the stored external recorder settings as a key list.
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/common/charset.h"
#include "web/cgi/common/key_list.h"

int cgiMain()
{
    cnt_rec_dev_cfg rec;
    // A failed read may leave the struct partly filled, so it is cleared before the default rate
    // is put in.
    if (cgi_read_file(REC_PATH_THIRD_REC, &rec, sizeof rec) != CGI_SUCCESS) {
        std::memset(&rec, 0, sizeof rec);
        rec.baud_rate = 5;
    }
    // This also covers a record that was read well but holds rate 0: the page gets 5.
    if (rec.baud_rate == 0) rec.baud_rate = 5;

    cgi_key_list_begin();
    cgi_print_key_flag("recenable", rec.recEnFlag != 0);
    cgi_print_key_flag("linkenable", rec.pwrLinkage != 0);
    // One byte longer than the size given to g2u, so a text that fills that size still ends in a
    // zero.
    char type[sizeof rec.rec_type + 1] = {};
    g2u(rec.rec_type, sizeof rec.rec_type, type, sizeof rec.rec_type);
    cgi_print_key("rec_type", type, sizeof rec.rec_type);
    cgi_print_key_num("check_bit", rec.check_bit);
    cgi_print_key_num("data_bit", rec.data_bit);
    cgi_print_key_num("stop_bit", rec.stop_bit);
    // recorderset reads the key in this same spelling; both must change together.
    cgi_print_key_num("baund_rate", rec.baud_rate);
    // The slots point into rec, and the table's order is the order of the keys in the answer.
    const struct {
        const char* lenKey;
        const char* cmdKey;
        const uint8_t* slot;
    } cmds[] = {
        {"open_len", "open_cmd", rec.cmd_open},    {"close_len", "close_cmd", rec.cmd_close},
        {"start_len", "start_cmd", rec.cmd_start}, {"stop_len", "stop_cmd", rec.cmd_stop},
        {"pause_len", "pause_cmd", rec.cmd_pause}, {"resume_len", "resume_cmd", rec.cmd_resume},
    };
    for (const auto& c : cmds) cgi_print_cmd_slot(c.lenKey, c.cmdKey, c.slot, REC_CMD_SLOT_32);
    cgi_key_list_end();
    return 0;
}
