// The box's own MAC address, read from the kernel's text form under the root prefix.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/cnt_ctrl_app/store/mac_reader.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {
std::mutex g_netIfMutex;
std::string g_netIfName = "eth0";

// Accepts six hex pairs, optionally followed by a line end or a space, and writes mac only when
// all of them parsed.
bool parse_mac(const char* text, uint8_t* mac)
{
    unsigned b[6];
    char end = '\0';
    // The final %c catches what follows the sixth pair. A line from fgets() normally gives 7 with
    // '\n', bare text gives 6, and "aa:bb:cc:dd:ee:ff0" is refused because of the extra '0'.
    int n = sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &end);
    if (n < 6 || (n == 7 && end != '\n' && end != '\r' && end != ' ')) return false;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}
}  // namespace

void SetDevNetIfName(const char* ifName)
{
    // Linux interface names hold at most 15 characters, and a '/' would change the path built from
    // the name. A refused name leaves the previous one in force.
    if (ifName == nullptr || ifName[0] == '\0' || strlen(ifName) > 15 || strchr(ifName, '/') != nullptr) return;
    std::lock_guard<std::mutex> lock(g_netIfMutex);
    g_netIfName = ifName;
}

std::string GetDevNetIfName()
{
    std::lock_guard<std::mutex> lock(g_netIfMutex);
    return g_netIfName;
}

int GetDevLocalMacAddr(uint8_t* bufP)
{
    if (bufP == nullptr) return -1;
    // Works on a copy of the name, so the lock is not held during file access.
    std::string path = board_path("/sys/class/net/" + GetDevNetIfName() + "/address");
    FILE* fp = fopen(path.c_str(), "r");
    if (fp == nullptr) {
        PrintErrorLine("create socket failed for...mac\n");
        return -1;
    }
    char line[64] = {0};
    bool ok = fgets(line, sizeof(line), fp) != nullptr;
    fclose(fp);
    uint8_t mac[6];
    if (!ok || !parse_mac(line, mac)) {
        PrintErrorLine("mac ioctl error\n");
        return -1;
    }
    // bufP is written only on success; after -1 it keeps its old content.
    memcpy(bufP, mac, sizeof(mac));
    return 0;
}
