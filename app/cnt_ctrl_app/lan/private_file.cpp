/*
 * Makes and removes the temporary file that holds a download. create() first drops any file the
 * object still holds, then checks the work folder, and only then makes a uniquely named file in
 * it. reset() undoes this and also serves the destructor; a descriptor of -1 with an empty path
 * means nothing is held.
 */
#include "app/cnt_ctrl_app/lan/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace {

// The work folder exists, is a folder of this user (not a link) and only
// this user can write it.
bool work_dir_private()
{
    const std::string dir = board_path(UPGRADE_WORK_DIR);
    board_mkdirs("/tmp");
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // The owner and mode checks use this descriptor, so they apply to the very folder that was
    // opened, even if the path changes meanwhile.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool PrivateFile::create(const char* stem)
{
    reset();
    if (!work_dir_private()) {
        PrintErrorLine("upgrade folder %s is not the controller's own, nothing is downloaded\n", UPGRADE_WORK_DIR);
        return false;
    }
    std::string name = board_path(std::string(UPGRADE_WORK_DIR) + "/" + stem + ".XXXXXX");
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        PrintErrorLine("can't make a download file in %s: %s\n", UPGRADE_WORK_DIR, strerror(errno));
        return false;
    }
    // Cuts the filled-in tail off the host path: slash, stem, dot and six characters, so the
    // stem's length plus 8. For the stem "fw" that is 10 characters.
    board_ = std::string(UPGRADE_WORK_DIR) + name.substr(name.size() - strlen(stem) - 8);
    return true;
}

void PrivateFile::reset()
{
    if (fd_ >= 0) {
        close(fd_);
        // Must run before board_ is cleared, because host() builds the path from it.
        unlink(host().c_str());
    }
    fd_ = -1;
    board_.clear();
}

std::string PrivateFile::host() const
{
    return board_path(board_);
}
