// zemp_api: the open-API service beside the controller. It answers API
// clients under "/openapi" on port 18800 and keeps a link to the controller.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_open_api/openAPI_module/api/api.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/openAPI_module/service/authentication/authentication.h"
#include "http_open_api/openAPI_module/service/controller/controller.h"
#include "http_open_api/product/common_module/log/logger.h"
#include "http_open_api/product/common_module/version/version.h"
#include "platform/sys/sys.h"

namespace {

// The log directory of the build's model.
std::string log_dir()
{
    if (strcmp(version::Model, "KV-A") == 0) return "/opt/openApiLog";
    if (strcmp(version::Model, "PX41") == 0) return "/data/tarvo/openApiLog";
    return "/var/openApiLog";
}

// Runs the stop sequence however the start-up ends.
struct StopSequence {
    ~StopSequence()
    {
        manager::Finalize();
        authentication::Finalize();
        controller::Finalize();
        api::Finalize();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef M_ARENA_MAX
    // Two malloc arenas for all threads: the serving and worker threads free
    // into shared arenas instead of each keeping pages of its own.
    mallopt(M_ARENA_MAX, 2);
#endif
    int rc = version::PrintBuildInfo(argc, argv);
    if (rc >= 0) return rc;
    if (board_root_check() != 0) return EXIT_FAILURE;
    // A client that closes its socket must not end the process.
    signal(SIGPIPE, SIG_IGN);

    std::string err;
    // ZEMP_API_DEBUG set: debug records too (the merged status after each report).
    unsigned level = getenv("ZEMP_API_DEBUG") ? logger::kDebug : logger::kInfo;
    if (logger::Init(board_path(log_dir()), level, 2097152, 5, &err) != 0) {
        fprintf(stderr, "【日志】初始化发生错误，err=%s\n", err.c_str());
        return EXIT_FAILURE;
    }
    int served;
    {
        StopSequence stop;
        authentication::Initialize();
        controller::Initialize();
        served = api::Initialize();
    }
    logger::Shutdown();
    // Serving that could not start (port taken) is a failed run.
    return served == 0 ? 0 : EXIT_FAILURE;
}
