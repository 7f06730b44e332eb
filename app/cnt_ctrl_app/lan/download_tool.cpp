/*
 * Checks a server path, joins it to the current server's address and fetches the result with the
 * board's wget. The steps share no state, and neither the URL builder nor the download repeats the
 * path check, so a caller has to run it first.
 */
#include "app/cnt_ctrl_app/lan/download_tool.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "app/cnt_ctrl_app/store/dev_online.h"
#include "platform/sys/sys.h"

namespace {
constexpr const char* kWget = "/opt/smp86xx/usr/bin/wget";
}

bool DownloadPathAcceptable(const char* path, size_t len)
{
    if (path == nullptr || len == 0 || len > DOWNLOAD_URL_MAX || path[0] != '/') return false;
    for (size_t i = 0; i < len; ++i) {
        // The cast keeps bytes from 0x80 up positive; as signed chars they would compare below
        // 0x20 and be refused.
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string DownloadServerUrl(const std::string& path)
{
    const uint32_t server = GetLanServerIp();
    if (server == 0) return std::string();
    // The address is already in network order, so it goes in unswapped.
    in_addr a{server};
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return std::string("http://") + text + path;
}

int DownloadWithWget(const std::string& url, const char* outFile, int timeoutMs, const char* label)
{
    const std::vector<std::string> argv = {
        board_path(kWget), "-q", "--max-redirect=0", "-O", board_path(outFile), "--", url};
    // The joined text is only for the printout; proc_run gets the argument list itself.
    std::string cmd;
    for (const auto& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
    printf("%s%s\n", label, cmd.c_str());
    const int rc = proc_run(argv, nullptr, timeoutMs);
    printf("download complete, ret:%d\n", rc);
    return rc;
}

void DownloadPrintFile(const char* boardFile)
{
    struct stat st;
    if (stat(board_path(boardFile).c_str(), &st) == 0) {
        printf("%s: %lld bytes\n", boardFile, static_cast<long long>(st.st_size));
    } else {
        printf("%s: not there\n", boardFile);
    }
}
