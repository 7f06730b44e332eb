// Leftovers of interrupted record writes.
#include "app/cnt_ctrl_app/store/stale_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "lib/records/records.h"
#include "platform/sys/sys.h"

namespace {

// Every file written through the records' temporary-file write (a test
// collects the writers' paths from the sources and checks this list).
const char* const kOwnedFiles[] = {
    REC_PATH_DEVCFG,
    REC_PATH_VAR_CONFIG,
    REC_PATH_FIRST_PRJ,
    REC_PATH_HDBT_PRJ,
    REC_PATH_SYS_ADV,
    REC_PATH_RF_LINK,
    REC_PATH_THIRD_REC,
    REC_PATH_RTSP_URL,
    REC_PATH_REC_CFG,
    REC_PATH_THIRD_AUD,
    REC_PATH_5G_MIC,
    REC_PATH_NET,
    REC_PATH_VLAN,
    REC_PATH_PCLINK,
    REC_PATH_POWER_INTF,
    REC_PATH_SHIELD_STATE,
    REC_PATH_EXT_IO,
    REC_PATH_SMART_CLASS,
    REC_PATH_STATE,
    REC_PATH_OFFLINE_TABLE,
    REC_PATH_TROUBLE_ST,
    REC_PATH_ENV_PARA,
    REC_PATH_CHANN_NAME,
    REC_PATH_PIC_UPGRADE,
    REC_PATH_IC_DATA,
    REC_PATH_LAN_IC_DATA,
    REC_PATH_OPEN_API_ACCOUNT,
    REC_PATH_HUAWEI_SCREEN,
    REC_PATH_RF32_LINK_JSON,
    REC_PATH_RF_LINK_JSON,
    REC_PATH_MIC_PARA_JSON,
    REC_PATH_ENV_PARA_JSON,
    REC_PATH_VLAN_JSON,
    REC_PATH_NET_ADV_JSON,
    // Name tables and JSON side files of the state part.
    "/opt/smp86xx/rfdevName",
    "/opt/smp86xx/rfAirModelCfg",
    "/opt/smp86xx/config/rfAirModelJsonCfg",
    "/opt/smp86xx/config/thirdRfDeviceCfgJson",
    "/opt/smp86xx/config/rs485SerialPortCfgJson",
    // The panel logo's sync value.
    "/opt/smp86xx/config/logoPicSync",
    // The web server's password file, rewritten when the IP-reset key is held.
    "/opt/smp86xx/usr/etc/boa/www.passwd",
};

// The six characters mkstemp puts in place of XXXXXX.
bool is_temp_suffix(const char* s)
{
    for (int i = 0; i < 6; ++i) {
        char c = s[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return s[6] == '\0';
}

// Removes path unless its writer still holds it locked (a write in hand in
// another process renames it); true when removed.
bool remove_if_unlocked(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened;
    struct stat named;
    // Still the same file under the name: not renamed in the meantime.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

// Removes base.tmp.XXXXXX (regular files only, not locked by a writer) in dir.
int remove_temps_of(const std::string& dir, const std::string& base)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    const std::string prefix = base + ".tmp.";
    int removed = 0;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        if (!is_temp_suffix(e->d_name + prefix.size())) continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (remove_if_unlocked(path)) {
            std::printf("removed %s, left by an interrupted write\n", path.c_str());
            ++removed;
        }
    }
    closedir(d);
    return removed;
}

int remove_temps_beside(const std::string& full)
{
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) return 0;
    return remove_temps_of(full.substr(0, slash), full.substr(slash + 1));
}

}  // namespace

std::vector<std::string> store_temp_written_files()
{
    return std::vector<std::string>(std::begin(kOwnedFiles), std::end(kOwnedFiles));
}

int store_remove_stale_temps()
{
    int removed = 0;
    for (const char* abs : kOwnedFiles) {
        const std::string full = board_path(abs);
        removed += remove_temps_beside(full);
        // A record behind a link is written beside its target.
        char real[PATH_MAX];
        if (realpath(full.c_str(), real) != nullptr && full != real) removed += remove_temps_beside(real);
    }
    return removed;
}
