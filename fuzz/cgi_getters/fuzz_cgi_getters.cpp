// The getter CGI programs over record and JSON side files of arbitrary
// bytes: each reads its files and prints its answer (to /dev/null). Input:
// one byte choosing the program and the file it reads, then the file's
// bytes; the program's other files are missing (it answers its defaults).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "lib/records/records.h"
#include "web/cgi/common/cgic.h"

int systemget_main();
int advancedget_main();
int recorderget_main();
int extaudioget_main();
int networkget_main();
int miceqget_main();
int sensorsget_main();

namespace {

struct Case {
    int (*program)();
    const char* path;
};

const Case kCases[] = {
    {systemget_main, REC_PATH_VAR_CONFIG},     {systemget_main, REC_PATH_FIRST_PRJ},
    {systemget_main, REC_PATH_HDBT_PRJ},       {systemget_main, REC_PATH_HUAWEI_SCREEN},
    {advancedget_main, REC_PATH_SYS_ADV},      {advancedget_main, REC_PATH_RF32_LINK_JSON},
    {advancedget_main, REC_PATH_RF_LINK_JSON}, {recorderget_main, REC_PATH_THIRD_REC},
    {extaudioget_main, REC_PATH_THIRD_AUD},    {networkget_main, REC_PATH_NET},
    {networkget_main, REC_PATH_NET_ADV_JSON},  {miceqget_main, REC_PATH_MIC_PARA_JSON},
    {sensorsget_main, REC_PATH_ENV_PARA_JSON},
};
constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_board_root();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    cgiOut = stdout;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const Case& c = kCases[in.byte() % kCaseCount];
    fuzz_write_file(c.path, in.rest(), in.left());
    c.program();
    fuzz_remove_file(c.path);
    // advancedget carries an older RF-link file over into the newer one.
    fuzz_remove_file(REC_PATH_RF32_LINK_JSON);
    return 0;
}
