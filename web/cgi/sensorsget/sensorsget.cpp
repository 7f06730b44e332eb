// sensorsget: prints the environment-sensor settings file, or the default.
#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"
#include "web/cgi/common/data_reply.h"

int cgiMain()
{
    return cgi_print_json_file(REC_PATH_ENV_PARA_JSON, 2108, "{\"enableEnvpara\":\"0\"}", "\"data\" :");
}
