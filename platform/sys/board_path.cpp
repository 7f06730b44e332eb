#include "platform/sys/sys.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

int board_root_check()
{
#if defined(BOARD_SIM)
    const char* root = getenv("BOARD_ROOT");
    if (root == nullptr || root[0] == '\0') {
        printf("Error:  BOARD_ROOT is not set\n");
        fflush(stdout);
        return -1;
    }
#endif
    return 0;
}

namespace {

// In the simulated build a missing BOARD_ROOT must never lead to the host's
// own /opt, /run or /dev: board paths then lie under a file, where nothing
// can be opened or created.
const char kNoRoot[] = "/dev/null/BOARD_ROOT-unset";

}  // namespace

bool board_root_set()
{
#if defined(BOARD_SIM)
    const char* root = getenv("BOARD_ROOT");
    return root != nullptr && root[0] != '\0';
#else
    return true;
#endif
}

std::string board_root()
{
#if defined(BOARD_SIM)
    if (!board_root_set()) return kNoRoot;
    std::string r(getenv("BOARD_ROOT"));
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
#else
    return std::string();
#endif
}

std::string board_path(const std::string& absPath)
{
    return board_root() + absPath;
}

int board_mkdirs(const std::string& absPath)
{
    std::string path = board_path(absPath);
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
    struct stat st;
    return (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}
