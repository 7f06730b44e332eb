#include "app/cnt_ctrl_app/lan/app_install.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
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

// The components of a relative path with "." dropped and ".." applied; false
// when it climbs above its start.
bool normalise(const std::string& path, std::vector<std::string>* parts)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts->empty()) return false;
            parts->pop_back();
        } else if (!part.empty() && part != ".") {
            parts->push_back(part);
        }
        start = end + 1;
    }
    return true;
}

bool inside_top(const std::vector<std::string>& parts)
{
    return !parts.empty() && parts[0] == kTop;
}

bool has_dotdot(const std::string& path)
{
    size_t p = 0;
    while (p <= path.size()) {
        size_t e = path.find('/', p);
        if (e == std::string::npos) e = path.size();
        if (e - p == 2 && path.compare(p, 2, "..") == 0) return true;
        p = e + 1;
    }
    return false;
}

bool member_ok(const TarMember& m)
{
    if (m.name.empty() || m.name[0] == '/') return false;
    std::vector<std::string> parts;
    if (has_dotdot(m.name)) return false;
    if (!normalise(m.name, &parts) || !inside_top(parts)) return false;
    switch (m.type) {
    case '-':
    case 'd':
        return true;
    case 'h': {
        std::vector<std::string> t;
        return !m.target.empty() && m.target[0] != '/' && normalise(m.target, &t) && inside_top(t);
    }
    case 'l': {
        if (m.target.empty() || m.target[0] == '/') return false;
        parts.pop_back();  // relative to the link's folder
        std::string joined;
        for (const auto& p : parts) joined += p + "/";
        std::vector<std::string> t;
        return normalise(joined + m.target, &t) && inside_top(t);
    }
    default:
        return false;
    }
}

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

bool copy_settings(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    for (const std::string& rel : kept_settings()) {
        const fs::path src = from / rel;
        if (!fs::exists(fs::symlink_status(src, ec))) continue;
        const fs::path dst = to / rel;
        fs::create_directories(dst.parent_path(), ec);
        if (ec) return false;
        // A folder merges into the package's; a file replaces what stands there.
        if (!fs::is_directory(fs::symlink_status(src))) fs::remove_all(dst, ec);
        fs::copy(src, dst,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
        if (ec) {
            PrintErrorLine("can't keep setting %s: %s\n", rel.c_str(), ec.message().c_str());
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
    for (const TarMember& m : members) {
        if (!member_ok(m)) {
            PrintErrorLine("upgrade packet member refused: %c %s\n", m.type, m.name.c_str());
            return false;
        }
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
