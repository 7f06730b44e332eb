#include "app/cnt_ctrl_app/lan/app_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "app/cnt_ctrl_app/lan/upgrade_file.h"
#include "app/cnt_ctrl_app/store/stale_temps.h"
#include "lib/sys_services/sys_services.h"
#include "platform/sys/sys.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTar = "/bin/tar";
constexpr int kTarTimeoutMs = 5 * 60 * 1000;
constexpr const char* kAppDir = "/opt/smp86xx";
constexpr const char* kAppDirOld = "/opt/smp86xx_old";
constexpr const char* kStaging = "/opt/smp86xx_new";
constexpr const char kTop[] = "smp86xx";

// Kept beside the store's record files (folder-relative).
const char* const kExtraKept[] = {"devid", "watchdog", "icdata", "dspcfg", "config"};

// Reads a C-quoted name starting at the quote at pos; pos moves past it.
bool read_quoted(const std::string& s, size_t* pos, std::string* out)
{
    if (*pos >= s.size() || s[*pos] != '"') return false;
    out->clear();
    for (size_t i = *pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (++i >= s.size()) return false;
        c = s[i];
        if (c >= '0' && c <= '7') {
            int v = 0;
            for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i) v = v * 8 + (s[i] - '0');
            --i;
            out->push_back(static_cast<char>(v));
            continue;
        }
        static const char from[] = "abfnrtv";
        static const char to[] = "\a\b\f\n\r\t\v";
        const char* hit = c != '\0' ? strchr(from, c) : nullptr;
        out->push_back(hit != nullptr ? to[hit - from] : c);
    }
    return false;
}

// The components of a path, empty ones dropped.
std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Where the path below the top folder begins in parts (leading "." skipped);
// 0 when the path does not start with the top folder.
size_t below_top(const std::vector<std::string>& parts)
{
    size_t i = 0;
    while (i < parts.size() && parts[i] == ".") ++i;
    return i < parts.size() && parts[i] == kTop ? i + 1 : 0;
}

// What an archive's members make below the top folder, so that links
// resolve as the kernel will resolve them once unpacked. Names and hard link
// targets go through folders only, and a member may not replace what an
// earlier one made (a folder may repeat): the tree is the same whatever order
// tar makes the links in.
class ArchiveTree {
   public:
    ArchiveTree() { nodes_.push_back({'d', "", 0, {}}); }

    // Places a member; a hard link must name a file already placed.
    bool add(const TarMember& m)
    {
        size_t dir = 0;
        std::string last;
        if (!folder_of(m.name, true, &dir, &last)) return false;
        if (last.empty()) return m.type == 'd';  // the top folder itself
        auto hit = nodes_[dir].children.find(last);
        if (hit != nodes_[dir].children.end()) return m.type == 'd' && nodes_[hit->second].type == 'd';
        switch (m.type) {
        case 'd':
        case '-':
            place(dir, last, m.type, "");
            return true;
        case 'l':
            if (m.target.empty() || m.target[0] == '/') return false;
            links_.push_back({place(dir, last, 'l', m.target), &m});
            return true;
        case 'h': {
            size_t tdir = 0;
            std::string tname;
            if (!folder_of(m.target, false, &tdir, &tname)) return false;
            auto t = nodes_[tdir].children.find(tname);
            if (t == nodes_[tdir].children.end() || nodes_[t->second].type != '-') return false;
            place(dir, last, '-', "");
            return true;
        }
        default:
            return false;
        }
    }

    // The first link placed that, followed in the finished tree, leaves the
    // top folder, loops, or climbs out of a missing folder; null when none.
    const TarMember* escaping_link() const
    {
        for (const auto& l : links_) {
            if (!stays_inside(nodes_[l.first].parent, nodes_[l.first].target)) return l.second;
        }
        return nullptr;
    }

   private:
    struct Node {
        char type;           // 'd' folder, '-' file, 'l' symbolic link
        std::string target;  // of a link
        size_t parent;
        std::map<std::string, size_t> children;
    };
    static constexpr int kMaxLinkHops = 40;  // the kernel's limit

    size_t place(size_t dir, const std::string& name, char type, const std::string& target)
    {
        nodes_.push_back({type, target, dir, {}});
        nodes_[dir].children[name] = nodes_.size() - 1;
        return nodes_.size() - 1;
    }

    // The folder and last name of an archive path below the top folder, through
    // folders only (made on the way, as tar makes them, when make); an empty
    // name for the top folder itself. False for an absolute path, "..", a path
    // outside the top folder or through a file or link.
    bool folder_of(const std::string& path, bool make, size_t* dir, std::string* last)
    {
        const std::vector<std::string> parts = split_path(path);
        size_t i = below_top(parts);
        if (i == 0 || path[0] == '/') return false;
        *dir = 0;
        last->clear();
        for (; i < parts.size(); ++i) {
            if (parts[i] == "..") return false;
            if (parts[i] == ".") continue;
            if (!last->empty()) {
                auto hit = nodes_[*dir].children.find(*last);
                if (hit != nodes_[*dir].children.end()) {
                    if (nodes_[hit->second].type != 'd') return false;
                    *dir = hit->second;
                } else if (make) {
                    *dir = place(*dir, *last, 'd', "");
                } else {
                    return false;
                }
            }
            *last = parts[i];
        }
        return true;
    }

    // Follows a link's target from its folder `from`, through the links on
    // the way. False when ".." leaves the top folder or climbs out of a
    // missing folder, when a file is passed through, or when links loop.
    bool stays_inside(size_t from, const std::string& target) const
    {
        const std::vector<std::string> parts = split_path(target);
        std::vector<std::string> todo(parts.rbegin(), parts.rend());
        size_t cur = from;
        bool missing = false;
        int hops = 0;
        while (!todo.empty()) {
            const std::string part = todo.back();
            todo.pop_back();
            if (missing) {
                if (part == "..") return false;
                continue;
            }
            if (nodes_[cur].type != 'd') return false;
            if (part == ".") continue;
            if (part == "..") {
                if (cur == 0) return false;
                cur = nodes_[cur].parent;
                continue;
            }
            auto hit = nodes_[cur].children.find(part);
            if (hit == nodes_[cur].children.end()) {
                missing = true;
                continue;
            }
            const Node& n = nodes_[hit->second];
            if (n.type != 'l') {
                cur = hit->second;
                continue;
            }
            if (++hops > kMaxLinkHops || n.target.empty() || n.target[0] == '/') return false;
            const std::vector<std::string> t = split_path(n.target);
            todo.insert(todo.end(), t.rbegin(), t.rend());
        }
        return true;
    }

    std::vector<Node> nodes_;  // [0] the top folder
    std::vector<std::pair<size_t, const TarMember*>> links_;
};

// Relative paths of the settings kept across an install.
std::vector<std::string> kept_settings()
{
    const std::string prefix = std::string(kAppDir) + "/";
    std::vector<std::string> out;
    for (const std::string& p : store_temp_written_files()) {
        if (p.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rel = p.substr(prefix.size());
        if (rel.compare(0, 7, "config/") == 0) continue;  // the whole folder is kept
        out.push_back(rel);
    }
    for (const char* e : kExtraKept) out.push_back(e);
    return out;
}

// A descriptor closed when it goes out of scope.
class Fd {
   public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

   private:
    int fd_;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in a folder, without "." and "..".
std::vector<std::string> entries(int dir)
{
    std::vector<std::string> out;
    const int fd = openat(dir, ".", kDirFlags);  // an offset of its own
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (d == nullptr) {
        if (fd >= 0) close(fd);
        return out;
    }
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    }
    closedir(d);
    return out;
}

// Opens the folder rel below folder fd one component at a time, never through
// a link; missing folders are made. -1 with errno.
int open_below(int fd, const std::vector<std::string>& rel)
{
    Fd cur(openat(fd, ".", kDirFlags));
    for (const std::string& part : rel) {
        if (cur.get() < 0) return -1;
        int next = openat(cur.get(), part.c_str(), kDirFlags);
        if (next < 0 && errno == ENOENT && mkdirat(cur.get(), part.c_str(), 0755) == 0) {
            next = openat(cur.get(), part.c_str(), kDirFlags);
        }
        cur.reset(next);
    }
    return cur.release();
}

// Removes whatever stands at name in folder dir; a link is removed, not followed.
bool remove_entry(int dir, const std::string& name)
{
    if (unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    Fd d(openat(dir, name.c_str(), kDirFlags));
    if (d.get() < 0) return false;
    for (const std::string& e : entries(d.get())) {
        if (!remove_entry(d.get(), e)) return false;
    }
    return unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0;
}

bool copy_bytes(int in, int out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) return false;
            if (w > 0) done += w;
        }
    }
}

// Copies entry name of folder from into folder to, following no link on
// either side: a folder merges into the folder there (anything else there
// fails), a file or link replaces what stands there. Devices and pipes are
// left out.
bool copy_entry(int from, int to, const std::string& name)
{
    struct stat st;
    if (fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    const mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
        Fd src(openat(from, name.c_str(), kDirFlags));
        const bool made = mkdirat(to, name.c_str(), 0700) == 0;
        Fd dst(openat(to, name.c_str(), kDirFlags));
        if (src.get() < 0 || dst.get() < 0 || (made && fchmod(dst.get(), mode) != 0)) return false;
        for (const std::string& e : entries(src.get())) {
            if (!copy_entry(src.get(), dst.get(), e)) return false;
        }
        return true;
    }
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return true;
    if (!remove_entry(to, name)) return false;
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        const ssize_t n = readlinkat(from, name.c_str(), target, sizeof target);
        if (n < 0 || static_cast<size_t>(n) == sizeof target) return false;
        target[n] = '\0';
        return symlinkat(target, to, name.c_str()) == 0;
    }
    Fd in(openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Fd out(openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return in.get() >= 0 && out.get() >= 0 && copy_bytes(in.get(), out.get()) && fchmod(out.get(), mode) == 0;
}

// Copies the kept settings of the software in from into the staging tree to.
// Nothing in to is followed: a link on the way to a setting fails the copy.
bool copy_settings(const fs::path& from, const fs::path& to)
{
    Fd dst(open(to.c_str(), kDirFlags));
    if (dst.get() < 0) return false;
    for (const std::string& rel : kept_settings()) {
        std::vector<std::string> parts = split_path(rel);
        if (parts.empty()) continue;
        const std::string name = parts.back();
        parts.pop_back();
        Fd src(open((from / rel).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (src.get() < 0 || fstatat(src.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        Fd dir(open_below(dst.get(), parts));
        if (dir.get() < 0 || !copy_entry(src.get(), dir.get(), name)) {
            PrintErrorLine("can't keep setting %s: %s\n", rel.c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

// Unpacks into the staging folder and fills in the settings; the new tree.
bool stage_package(const std::string& pkg, const fs::path& staging, const fs::path& cur)
{
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) return false;
    if (proc_run({kTar, "-xpzf", pkg, "-C", staging.string()}, nullptr, kTarTimeoutMs) != 0) return false;
    const fs::path fresh = staging / kTop;
    if (!fs::is_directory(fs::symlink_status(fresh, ec))) return false;
    return copy_settings(cur, fresh);
}

}  // namespace

bool ParseTarListing(const std::string& text, std::vector<TarMember>* members)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        TarMember m;
        m.type = line[0];
        size_t pos = line.find('"');
        if (pos == std::string::npos || !read_quoted(line, &pos, &m.name)) return false;
        const std::string rest = line.substr(pos);
        size_t tpos = std::string::npos;
        if (rest.compare(0, 4, " -> ") == 0) tpos = 4;
        if (rest.compare(0, 9, " link to ") == 0) tpos = 9;
        if (tpos != std::string::npos) {
            if (!read_quoted(rest, &tpos, &m.target) || tpos != rest.size()) return false;
        } else if (!rest.empty()) {
            return false;
        }
        members->push_back(m);
    }
    return true;
}

bool TarMembersAcceptable(const std::vector<TarMember>& members)
{
    if (members.empty()) return false;
    ArchiveTree tree;
    for (const TarMember& m : members) {
        if (!tree.add(m)) {
            PrintErrorLine("upgrade packet member refused: %c %s\n", m.type, m.name.c_str());
            return false;
        }
    }
    // Links are followed once every member is in place: a later member may lie on their way.
    if (const TarMember* m = tree.escaping_link()) {
        PrintErrorLine("upgrade packet member refused: %c %s\n", m->type, m->name.c_str());
        return false;
    }
    return true;
}

int update_sigma_app_image(const std::string& pkg)
{
    std::string listing;
    std::vector<TarMember> members;
    if (proc_run({kTar, "-tvzf", pkg, "--quoting-style=c", "--numeric-owner", "--full-time"}, &listing,
                 kTarTimeoutMs) != 0 ||
        !ParseTarListing(listing, &members) || !TarMembersAcceptable(members)) {
        PrintErrorLine("tar upgrade packet failed!\n");
        return -1;
    }
    const fs::path cur = board_path(kAppDir);
    const fs::path old = board_path(kAppDirOld);
    const fs::path staging = board_path(kStaging);
    std::error_code ec;
    if (!stage_package(pkg, staging, cur)) {
        fs::remove_all(staging, ec);
        PrintErrorLine("tar upgrade packet failed!\n");
        return -1;
    }
    fs::remove_all(old, ec);
    fs::rename(cur, old, ec);
    if (!ec) {
        fs::rename(staging / kTop, cur, ec);
        if (ec) {
            std::error_code back;
            fs::rename(old, cur, back);
        }
    }
    if (ec) {
        fs::remove_all(staging, ec);
        PrintErrorLine("upgrade packet cannot replace %s\n", kAppDir);
        return -1;
    }
    printf("tar upgrade packet succ!\n");
    fs::remove_all(old, ec);
    fs::remove_all(staging, ec);
    return 0;
}

int update_sigma_kernel_image(const std::string& image)
{
    if (sys_action({"mount", "-t", "yaffs2", "-o", "inband-tags", "/dev/mtdblock2", "/mnt"}) != 0) return -1;
    const int rc = sys_action({"cp", "-f", image, std::string("/mnt/") + UPGRADE_KERNEL_STEM});
    sys_action({"umount", "/mnt"});
    return rc;
}
