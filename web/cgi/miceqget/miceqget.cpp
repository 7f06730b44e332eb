// miceqget: prints the stored microphone equaliser JSON text, or the default.
#include <string>

#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/data_reply.h"

namespace {

std::string default_text()
{
    std::string t = "{\"ffp_enable\":1,\"dsp_eq_cfg\":[";
    for (int id = 0; id < 6; ++id) {
        if (id > 0) t += ",";
        t += "{\"id\":" + std::to_string(id) + ",\"enable\":0,\"type\":2,\"frequency\":1000,\"gain\":0,\"q\":0.7}";
    }
    return t + "]}";
}

}  // namespace

int cgiMain()
{
    return cgi_print_json_file(REC_PATH_MIC_PARA_JSON, 1596, default_text().c_str(), "\"data\" :");
}
