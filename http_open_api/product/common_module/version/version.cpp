#include "http_open_api/product/common_module/version/version.h"

#include <cstdio>
#include <cstring>

namespace version {

const char* const Version = "R02.00.00";
const char* const Model = "KV-A";
const char* const Os = "linux";
const char* const Arch = "mipsle";
const char* const BuildTime = "202406171056";

namespace {

void usage(FILE* out, const char* prog)
{
    fprintf(out, "Usage of %s:\n  -v\tshow build version for the program\n", prog);
}

// "-v", "--v", "-v=true" and "-v=false" as a boolean flag parser takes them.
int flag_value(const char* arg)
{
    const char* p = arg + 1;
    if (*p == '-') p++;
    if (strcmp(p, "v") == 0 || strcmp(p, "v=true") == 0 || strcmp(p, "v=1") == 0) return 1;
    if (strcmp(p, "v=false") == 0 || strcmp(p, "v=0") == 0) return 0;
    return -1;
}

}  // namespace

int PrintBuildInfo(int argc, char** argv)
{
    const char* prog = argc > 0 ? argv[0] : "zemp_api";
    bool show = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-' || strcmp(a, "-") == 0) break;  // options end at the first argument
        if (strcmp(a, "--") == 0) break;
        if (strcmp(a, "-h") == 0 || strcmp(a, "-help") == 0 || strcmp(a, "--help") == 0 || strcmp(a, "--h") == 0) {
            usage(stderr, prog);
            return 0;
        }
        int v = flag_value(a);
        if (v < 0) {
            fprintf(stderr, "flag provided but not defined: %s\n", a);
            usage(stderr, prog);
            return 2;
        }
        show = v == 1;
    }
    if (!show) return -1;
    printf("---------Device Build Info----------\n");
    printf("Version: %s\n", Version);
    printf("Model: %s\n", Model);
    printf("Os: %s\n", Os);
    printf("Arch: %s\n", Arch);
    printf("BuildTime: %s\n", BuildTime);
    fflush(stdout);
    return 0;
}

}  // namespace version
