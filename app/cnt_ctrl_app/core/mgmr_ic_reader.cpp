#include "app/cnt_ctrl_app/core/mgmr_ic_reader.h"

#include "app/cnt_ctrl_app/store/svc_msg.h"

int ic_reader_feed(tIcLineBuf* line, const uint8_t* data, size_t n)
{
    int posted = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = data[i];
        if (c == '\r' || c == '\n') {
            if (line->len >= 1 && line->len <= MGMR_IC_LINE_MAX) {
                if (SendIcDataToMgrCtrl(eSVC_MSG_TYPE_IC_READER_DATA, line->buf, line->len) == 0) ++posted;
            }
            line->len = 0;
            continue;
        }
        line->buf[line->len++] = c;
        if (line->len > MGMR_IC_LINE_MAX) line->len = 0;
    }
    return posted;
}
