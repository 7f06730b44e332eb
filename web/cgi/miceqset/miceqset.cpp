// miceqset: takes the microphone equaliser JSON text, stores it as it came
// and sends the equaliser record built from it to the main program.
#include <cstring>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/cgicommon.h"
#include "web/cgi/json_forms/json_forms.h"

namespace {

// The text: at most 1595 characters.
constexpr int kMicTextSize = 1596;

}  // namespace

int cgiMain()
{
    char text[kMicTextSize] = {};
    const cgiFormResultType got = cgiFormStringNoNewlines("micpara", text, sizeof text);
    if (got != cgiFormSuccess) {
        cgi_response_print(static_cast<cgi_result_t>(got), nullptr);
        return 1;
    }
    const size_t len = std::strlen(text);
    cnt_5g_mic_cfg cfg;
    if (mic_cfg_from_json(text, len, &cfg) != 0) {
        cgi_response_print(CGI_FAILED, nullptr);
        return 1;
    }
    const int rc = cgi_write_file(REC_PATH_MIC_PARA_JSON, text, len);
    if (rc != CGI_SUCCESS) {
        cgi_response_print(static_cast<cgi_result_t>(rc), nullptr);
        return 1;
    }
    SendDataToCntMgmt(CNT_CGI_MSG_TYPE_SET_5G_MIC_CFG, reinterpret_cast<const uint8_t*>(&cfg), sizeof cfg);
    cgi_response_print(CGI_SUCCESS, nullptr);
    return 0;
}
