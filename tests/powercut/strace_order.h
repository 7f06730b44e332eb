// Reads an strace log (-f -o, trace=openat,open,creat,write,fsync,fdatasync,
// rename,renameat,renameat2,close) and checks how a file was replaced: a new
// temporary file in the same folder, written, fsynced, renamed onto the
// file, then the folder opened and fsynced; the file itself never opened
// for writing.
#pragma once

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace powercut {

// One finished call. Arguments stay as text, so quotes and flag names are still in them. A call
// the log splits over two lines takes its place where it resumed, and check_replace_order() relies
// on that order.
struct Syscall {
    long pid = 0;
    std::string name;
    std::vector<std::string> args;  // top-level arguments as printed
    long ret = -1;
};

// Splits the printed arguments at top-level commas (strings and braces whole).
inline std::vector<std::string> split_args(const std::string& s)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // The quoted text is copied whole, so a comma or brace inside written data neither
            // splits nor changes the depth. A backslash skips two characters, so an escaped quote
            // does not end the string.
            size_t end = i + 1;
            while (end < s.size() && s[end] != '"') end += s[end] == '\\' ? 2 : 1;
            cur += s.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == '{' || c == '[' || c == '(') ++depth;
        if (c == '}' || c == ']' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            // The space after the comma goes too: unquote() takes an argument only if its first
            // character is the quote.
            if (i + 1 < s.size() && s[i + 1] == ' ') ++i;
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// A quoted argument without its quotes ("" for another argument).
inline std::string unquote(const std::string& a)
{
    // An argument such as AT_FDCWD gives the empty string, which callers treat as no path.
    if (a.size() < 2 || a.front() != '"') return std::string();
    // The last quote is the end, so the dots strace puts after a shortened string are dropped.
    // Escapes inside stay as printed.
    const size_t end = a.rfind('"');
    return end == 0 ? std::string() : a.substr(1, end - 1);
}

// Turns the log into calls, line by line. Lines without the form of a call and its result, such as
// signal and exit notices, are skipped.
inline std::vector<Syscall> parse_strace(const std::string& log)
{
    std::vector<Syscall> calls;
    std::map<long, std::string> pending;  // pid -> the start of an unfinished call
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        char* rest = nullptr;
        const long pid = std::strtol(line.c_str(), &rest, 10);
        std::string text = rest != nullptr ? std::string(rest) : line;
        text.erase(0, text.find_first_not_of(' '));
        const std::string unfinished = " <unfinished ...>";
        if (text.size() > unfinished.size() &&
            text.compare(text.size() - unfinished.size(), unfinished.size(), unfinished) == 0) {
            // Kept by pid, since lines of other processes can come between the halves. "12 fsync(3
            // <unfinished ...>" keeps "fsync(3"; the later "12 <... fsync resumed>) = 0" adds ") =
            // 0", and the joined text is parsed like a one-line call.
            pending[pid] = text.substr(0, text.size() - unfinished.size());
            continue;
        }
        if (text.compare(0, 5, "<... ") == 0) {
            const size_t close = text.find("resumed>");
            if (close == std::string::npos) continue;
            text = pending[pid] + text.substr(close + 8);
            pending.erase(pid);
        }
        // "name(args)", padding, "= result": the last " = " is the result's.
        const size_t open = text.find('(');
        const size_t eq = text.rfind(" = ");
        if (open == std::string::npos || eq == std::string::npos || eq < open) continue;
        // Walks left from the result over the padding; it must land on the closing bracket, or the
        // line is not a call.
        const size_t close = text.find_last_not_of(' ', eq);
        if (close == std::string::npos || text[close] != ')' || close <= open) continue;
        Syscall c;
        c.pid = pid;
        c.name = text.substr(0, open);
        c.args = split_args(text.substr(open + 1, close - open - 1));
        // Reading stops after the number, so "-1 ENOENT (...)" gives -1.
        c.ret = std::strtol(text.c_str() + eq + 3, nullptr, 10);
        calls.push_back(c);
    }
    return calls;
}

inline bool is_open(const Syscall& c)
{
    return c.name == "open" || c.name == "openat" || c.name == "creat";
}

// Path and flags of an open, openat or creat.
inline void open_args(const Syscall& c, std::string* path, std::string* flags)
{
    // The first argument of openat is the folder descriptor, which moves path and flags up by one.
    // creat has no flags argument, so it gets the flags it stands for.
    const size_t at = c.name == "openat" ? 1 : 0;
    *path = c.args.size() > at ? unquote(c.args[at]) : std::string();
    *flags = c.name == "creat" ? std::string("O_CREAT|O_WRONLY|O_TRUNC") : c.args.size() > at + 1 ? c.args[at + 1] : "";
}

// O_CREAT and O_TRUNC count even without a write mode, as they can make or empty the file.
// "O_RDONLY|O_CLOEXEC" gives false.
inline bool writes(const std::string& flags)
{
    for (const char* f : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"})
        if (flags.find(f) != std::string::npos) return true;
    return false;
}

// Source and destination of a successful rename, renameat or renameat2.
inline bool rename_args(const Syscall& c, std::string* from, std::string* to)
{
    // A failed rename left the destination as it was, so it does not count as a replacement.
    if (c.ret != 0) return false;
    if (c.name == "rename" && c.args.size() >= 2) {
        *from = unquote(c.args[0]);
        *to = unquote(c.args[1]);
        return true;
    }
    // Arguments 0 and 2 are folder descriptors; the paths are taken as printed and not joined to
    // them.
    if ((c.name == "renameat" || c.name == "renameat2") && c.args.size() >= 4) {
        *from = unquote(c.args[1]);
        *to = unquote(c.args[3]);
        return true;
    }
    return false;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
inline std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What is wrong with the replacement of target (an absolute path) in the log;
// empty when nothing.
inline std::vector<std::string> check_replace_order(const std::vector<Syscall>& calls, const std::string& target)
{
    // Faults are gathered rather than stopping at the first. One pass looks at the opens of every
    // process; then each rename onto target is judged by itself.
    std::vector<std::string> faults;
    const std::string dir = folder_of(target);
    for (const Syscall& c : calls) {
        std::string path;
        std::string flags;
        if (!is_open(c)) continue;
        open_args(c, &path, &flags);
        // An open without a readable path could be one of the target, so it is a fault too.
        if (path.empty() && c.args.size() > 1) faults.push_back(c.name + " with a path the log does not name");
        if (path == target && writes(flags)) faults.push_back("the file itself opened for writing (" + flags + ")");
    }
    int renames = 0;
    for (size_t r = 0; r < calls.size(); ++r) {
        std::string from;
        std::string to;
        if (!rename_args(calls[r], &from, &to) || to != target) continue;
        ++renames;
        // Descriptor numbers mean something only within one process, so the open, the syncs and
        // the rename are matched under the same pid.
        const long pid = calls[r].pid;
        if (folder_of(from) != dir) faults.push_back("temporary file " + from + " outside the file's folder");
        // The temporary file's creation, writes and fsync before the rename.
        long fd = -1;
        size_t opened = 0;
        // Runs from r - 1 down to 0; testing before the decrement keeps the unsigned index from
        // wrapping. Going backwards finds the latest open of that name, which matters when
        // repeated writes use the same temporary name.
        for (size_t i = r; i-- > 0;) {
            std::string path;
            std::string flags;
            if (calls[i].pid != pid || !is_open(calls[i])) continue;
            open_args(calls[i], &path, &flags);
            if (path != from || calls[i].ret < 0) continue;
            if (flags.find("O_CREAT") == std::string::npos) faults.push_back("temporary file opened without O_CREAT");
            fd = calls[i].ret;
            opened = i;
            break;
        }
        if (fd < 0) {
            faults.push_back("no creation of the temporary file " + from + " before its rename");
            continue;
        }
        bool synced = false;
        bool closed = false;
        // Stops at the close, because the number can then be given to another file.
        for (size_t i = opened + 1; i < r && !closed; ++i) {
            const Syscall& c = calls[i];
            if (c.pid != pid || c.args.empty() || std::strtol(c.args[0].c_str(), nullptr, 10) != fd) continue;
            // A write after the fsync makes the data unsynced again: write, fsync, write, close is
            // a fault, while write, write, fsync, close is not.
            if (c.name == "write") synced = false;
            if ((c.name == "fsync" || c.name == "fdatasync") && c.ret == 0) synced = true;
            if (c.name == "close") closed = true;
        }
        if (!synced) faults.push_back("temporary file not fsynced after its last write, before close and rename");
        // The folder opened and fsynced after the rename.
        bool dirSynced = false;
        long dfd = -1;
        for (size_t i = r + 1; i < calls.size() && !dirSynced; ++i) {
            const Syscall& c = calls[i];
            if (c.pid != pid) continue;
            std::string path;
            std::string flags;
            if (is_open(c)) {
                open_args(c, &path, &flags);
                // The latest successful open of the folder is the one whose fsync counts. A folder
                // synced before the rename does not help, since the search starts after it.
                if (path == dir && c.ret >= 0) dfd = c.ret;
                continue;
            }
            if (dfd >= 0 && (c.name == "fsync" || c.name == "fdatasync") && !c.args.empty() &&
                std::strtol(c.args[0].c_str(), nullptr, 10) == dfd && c.ret == 0)
                dirSynced = true;
        }
        if (!dirSynced) faults.push_back("folder " + dir + " not fsynced after the rename");
    }
    if (renames == 0) faults.push_back("no rename onto " + target);
    return faults;
}

}  // namespace powercut
