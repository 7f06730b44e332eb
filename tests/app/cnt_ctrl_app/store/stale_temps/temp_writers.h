// Every board path the sources hand to the temporary-file write, collected
// from the source text: calls of record_file_write and record_file_replace,
// followed through the functions that pass a path parameter on to them
// (cfg_write_record, save_record, ...), down to a string literal or a named
// constant ("#define NAME \"...\"", "NAME = \"...\"").
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tempwriters {

struct SourceFile {
    std::string rel;
    std::string text;
};

// One call of a writer whose path argument could not be named.
struct Unresolved {
    std::string where;  // file:line
    std::string arg;
};

struct Result {
    std::map<std::string, std::string> paths;  // path -> one call site naming it
    std::vector<Unresolved> unresolved;
};

inline std::vector<SourceFile> read_sources(const std::string& top, const std::vector<std::string>& dirs)
{
    namespace fs = std::filesystem;
    std::vector<SourceFile> out;
    for (const std::string& d : dirs) {
        for (const auto& e : fs::recursive_directory_iterator(top + "/" + d)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            out.push_back({fs::relative(e.path(), top).string(),
                           std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
        }
    }
    return out;
}

inline std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\n");
    size_t e = s.find_last_not_of(" \t\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The arguments of the call whose '(' is at open, split at top-level commas.
inline std::vector<std::string> call_args(const std::string& text, size_t open)
{
    std::vector<std::string> args;
    std::string cur;
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); i++) {
        const char c = text[i];
        if (c == '"') {  // a string literal, whole
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            cur += text.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') depth++;
        if ((c == ')' || c == ']' || c == '}') && depth-- == 0) break;
        if (c == ',' && depth == 0) {
            args.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    args.push_back(trim(cur));
    return args;
}

// NAME -> string value of every "#define NAME "..."" and "NAME = "..."" /
// "NAME[] = "..."".
inline std::map<std::string, std::set<std::string>> string_constants(const std::vector<SourceFile>& files)
{
    static const std::regex def(R"re((?:#define\s+(\w+)\s+|(\w+)(?:\[\])?\s*=\s*)"([^"]*)")re");
    std::map<std::string, std::set<std::string>> out;
    for (const SourceFile& f : files) {
        // Line by line, and only lines that can hold one (std::regex is slow).
        for (size_t from = 0; from < f.text.size();) {
            size_t nl = f.text.find('\n', from);
            if (nl == std::string::npos) nl = f.text.size();
            const std::string line = f.text.substr(from, nl - from);
            from = nl + 1;
            std::smatch m;
            if (line.find("\"/") == std::string::npos || !std::regex_search(line, m, def)) continue;
            out[m[1].matched ? m[1].str() : m[2].str()].insert(m[3].str());
        }
    }
    return out;
}

inline bool is_identifier(const std::string& s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A parameter declaration ("const char* path", "CfgRecord<T>& rec"): the call
// is the function's own definition or declaration.
inline bool is_declaration(const std::string& arg)
{
    static const std::regex decl(R"re(^(const\s+)?[\w:<>]+[\s*&]+\w+(\s*=.*)?$)re");
    return std::regex_match(arg, decl) && arg.find(' ') != std::string::npos;
}

// The function whose body holds text[pos]: its name and parameter list, read
// from the nearest earlier line that starts at column 0 with a name and '('.
inline bool enclosing_function(const std::string& text, size_t pos, std::string* name, std::vector<std::string>* params)
{
    static const std::regex head(R"re(^[A-Za-z_][\w:<>,*& ]*?\b(\w+)\()re");
    size_t lineStart = text.rfind('\n', pos);
    while (lineStart != std::string::npos && lineStart > 0) {
        const size_t prev = text.rfind('\n', lineStart - 1);
        const size_t from = prev == std::string::npos ? 0 : prev + 1;
        const std::string line = text.substr(from, lineStart - from);
        std::smatch m;
        if (std::regex_search(line, m, head)) {
            *name = m[1].str();
            const size_t open = from + static_cast<size_t>(m.position(1) + m.length(1));
            *params = call_args(text, open);
            return true;
        }
        lineStart = prev;
    }
    return false;
}

inline int line_of(const std::string& text, size_t pos)
{
    int n = 1;
    for (size_t i = 0; i < pos && i < text.size(); i++) n += text[i] == '\n';
    return n;
}

// Paths of every call of the temporary-file writers in files. skip names the
// file that defines the writers themselves.
inline Result collect(const std::vector<SourceFile>& files, const std::string& skip)
{
    const auto constants = string_constants(files);
    // Writer name -> index of its path parameter.
    std::map<std::string, size_t> writers = {{"record_file_write", 0}, {"record_file_replace", 0}};
    std::set<std::string> done;  // "writer@file:offset"
    Result r;
    for (bool grew = true; grew;) {
        grew = false;
        for (const SourceFile& f : files) {
            if (f.rel == skip) continue;
            for (const auto& [writer, index] : std::map<std::string, size_t>(writers)) {
                for (size_t at = f.text.find(writer); at != std::string::npos; at = f.text.find(writer, at + 1)) {
                    // The whole name, then '('.
                    const size_t open = f.text.find_first_not_of(" \t\n", at + writer.size());
                    if (open == std::string::npos || f.text[open] != '(') continue;
                    if (at > 0 && (std::isalnum(static_cast<unsigned char>(f.text[at - 1])) || f.text[at - 1] == '_'))
                        continue;
                    if (!done.insert(writer + "@" + f.rel + ":" + std::to_string(at)).second) continue;
                    const std::vector<std::string> args = call_args(f.text, open);
                    if (args.size() <= index || is_declaration(args[0])) continue;
                    const std::string arg = args[index];
                    const std::string where = f.rel + ":" + std::to_string(line_of(f.text, at));
                    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
                        r.paths.emplace(arg.substr(1, arg.size() - 2), where);
                        continue;
                    }
                    auto c = constants.find(arg);
                    if (is_identifier(arg) && c != constants.end()) {
                        for (const std::string& p : c->second) r.paths.emplace(p, where);
                        continue;
                    }
                    // A parameter of the enclosing function: its callers name the path.
                    std::string fn;
                    std::vector<std::string> params;
                    bool passed = false;
                    if (is_identifier(arg) && enclosing_function(f.text, at, &fn, &params)) {
                        for (size_t i = 0; i < params.size() && !passed; i++) {
                            if (!std::regex_search(params[i], std::regex("\\b" + arg + "\\s*(=.*)?$"))) continue;
                            passed = true;
                            if (writers.emplace(fn, i).second) grew = true;
                        }
                    }
                    if (!passed) r.unresolved.push_back({where, arg});
                }
            }
        }
    }
    return r;
}

}  // namespace tempwriters
