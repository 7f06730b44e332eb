/*
 * Looks up named values in the board's secrets file, which is parsed into a map on the first
 * lookup. Later lookups are served from the map until secret_reload empties it. One mutex guards
 * the map and the loaded flag.
 */
#include "platform/sys/sys.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace {

std::mutex g_secretMutex;
bool g_loaded = false;
std::map<std::string, std::string> g_secrets;

// A secrets file others may read is still used, with one warning per load.
void warn_if_readable(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    printf("Error:  secrets file %s is readable by group or others (mode %04o), should be 0600\n", path.c_str(),
           static_cast<unsigned>(st.st_mode & 07777));
}

void load_locked()
{
    // Set before the file is opened, so a missing file also counts as loaded and is not tried
    // again until secret_reload.
    g_loaded = true;
    g_secrets.clear();
    std::string path = board_path("/opt/smp86xx/config/secrets");
    warn_if_readable(path);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        // The first '=' splits the line: "a=b=c" gives the name "a" and the value "b=c". Spaces
        // are kept, and a repeated name takes its last value.
        if (eq == std::string::npos || eq == 0) continue;
        g_secrets[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

}  // namespace

int secret_get(const std::string& name, std::string* value)
{
    std::lock_guard<std::mutex> lock(g_secretMutex);
    if (!g_loaded) load_locked();
    auto it = g_secrets.find(name);
    if (it == g_secrets.end()) return -1;
    // A null value just asks whether the name exists.
    if (value != nullptr) *value = it->second;
    return 0;
}

void secret_reload()
{
    std::lock_guard<std::mutex> lock(g_secretMutex);
    g_loaded = false;
    g_secrets.clear();
}
