// Parser of the zlog configuration subset described in zlog.h. Any line it
// cannot read is an error, whatever "strict init" says.
#include "platform/zlog/zlog_conf.h"

#include <cctype>
#include <cstdio>

namespace zlog_lite {

namespace {

const char* const kDefaultPattern = "%d %V [%p:%F:%L] %m%n";

enum Section { kNone = -1, kGlobal = 0, kLevels = 1, kFormats = 2, kRules = 3 };

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_word(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

bool parse_uint(const std::string& s, uint64_t* out)
{
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (!isdigit(static_cast<unsigned char>(c))) return false;
        if (v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// A number with an optional unit: k, m, g (powers of 1000) or kb, mb, gb
// (powers of 1024), in any letter case.
bool parse_size(const std::string& s, uint64_t* out)
{
    size_t n = 0;
    while (n < s.size() && isdigit(static_cast<unsigned char>(s[n]))) ++n;
    uint64_t v;
    if (!parse_uint(s.substr(0, n), &v)) return false;
    std::string unit = lower(s.substr(n));
    uint64_t mul = 1;
    if (unit.empty())
        mul = 1;
    else if (unit == "k")
        mul = 1000ULL;
    else if (unit == "kb")
        mul = 1024ULL;
    else if (unit == "m")
        mul = 1000ULL * 1000;
    else if (unit == "mb")
        mul = 1024ULL * 1024;
    else if (unit == "g")
        mul = 1000ULL * 1000 * 1000;
    else if (unit == "gb")
        mul = 1024ULL * 1024 * 1024;
    else
        return false;
    if (v != 0 && mul > UINT64_MAX / v) return false;
    *out = v * mul;
    return true;
}

// "text" with nothing after the closing quote but blanks; the text runs to
// the last quote, as zlog reads format patterns.
bool parse_quoted(const std::string& value, std::string* out)
{
    std::string v = trim(value);
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return false;
    *out = v.substr(1, v.size() - 2);
    return true;
}

bool valid_board_file(const std::string& p)
{
    return !p.empty() && p[0] == '/' && p.find('%') == std::string::npos && p.find('"') == std::string::npos;
}

const Level* find_level(const Conf& c, const std::string& name)
{
    std::string u = upper(name);
    for (const Level& l : c.levels)
        if (l.name == u) return &l;
    return nullptr;
}

class Parser {
   public:
    Parser(const std::string& name, Conf* conf) : name_(name), c_(conf) {}

    int run(const std::string& text)
    {
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++lineNo_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            if (line.find('\0') != std::string::npos) return fail("NUL byte in line");
            if (parse_line(line) != 0) return -1;
        }
        return 0;
    }

   private:
    int fail(const std::string& what)
    {
        fprintf(stderr, "zlog: %s:%d: %s\n", name_.c_str(), lineNo_, what.c_str());
        return -1;
    }

    int parse_line(const std::string& line)
    {
        if (line[0] == '[') {
            static const char* const names[] = {"[global]", "[levels]", "[formats]", "[rules]"};
            for (int s = kGlobal; s <= kRules; ++s) {
                if (line == names[s]) {
                    if (s <= section_) return fail("section " + line + " out of order or repeated");
                    section_ = s;
                    return 0;
                }
            }
            return fail("unknown section " + line);
        }
        switch (section_) {
        case kGlobal:
            return parse_global(line);
        case kLevels:
            return parse_level(line);
        case kFormats:
            return parse_format(line);
        case kRules:
            return parse_rule(line);
        default:
            return fail("line outside any section");
        }
    }

    int split_key(const std::string& line, std::string* key, std::string* value)
    {
        size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        // Keys are words separated by single blanks ("strict init").
        std::string k;
        for (char ch : trim(line.substr(0, eq))) {
            if (ch == ' ' || ch == '\t') {
                if (!k.empty() && k.back() != ' ') k.push_back(' ');
            } else {
                k.push_back(ch);
            }
        }
        *key = k;
        *value = trim(line.substr(eq + 1));
        return 0;
    }

    int parse_global(const std::string& line)
    {
        std::string key, value;
        if (split_key(line, &key, &value) != 0) return -1;
        if (key == "strict init") {
            std::string v = lower(value);
            if (v != "true" && v != "false") return fail("strict init takes true or false");
            c_->strictInit = v == "true";
        } else if (key == "buffer min") {
            if (!parse_size(value, &c_->bufferMin)) return fail("bad size \"" + value + "\"");
        } else if (key == "buffer max") {
            if (!parse_size(value, &c_->bufferMax)) return fail("bad size \"" + value + "\"");
        } else if (key == "rotate lock file") {
            std::string v = value;
            if (!v.empty() && v[0] == '"' && !parse_quoted(value, &v)) return fail("bad quoting");
            if (v != "self" && !valid_board_file(v)) return fail("rotate lock file must be self or an absolute path");
            c_->lockFile = v;
        } else if (key == "default format") {
            std::string pattern, err;
            if (!parse_quoted(value, &pattern)) return fail("default format must be quoted");
            if (format_compile(pattern, &c_->formats[0].specs, &err) != 0) return fail(err);
        } else if (key == "file perms") {
            if (value.empty() || value.size() > 4) return fail("bad file perms");
            mode_t m = 0;
            for (char ch : value) {
                if (ch < '0' || ch > '7') return fail("file perms must be octal");
                m = static_cast<mode_t>(m * 8 + static_cast<mode_t>(ch - '0'));
            }
            c_->filePerms = m;
        } else if (key == "reload conf period") {
            if (!parse_size(value, &c_->reloadPeriod)) return fail("bad number \"" + value + "\"");
        } else if (key == "fsync period") {
            if (!parse_size(value, &c_->fsyncPeriod)) return fail("bad number \"" + value + "\"");
        } else {
            return fail("unknown key \"" + key + "\"");
        }
        return 0;
    }

    int parse_level(const std::string& line)
    {
        std::string name, value;
        if (split_key(line, &name, &value) != 0) return -1;
        if (!is_word(name)) return fail("bad level name \"" + name + "\"");
        std::string num = value, sys;
        size_t comma = value.find(',');
        if (comma != std::string::npos) {
            num = trim(value.substr(0, comma));
            sys = trim(value.substr(comma + 1));
            static const char* const known[] = {"LOG_EMERG",   "LOG_ALERT",  "LOG_CRIT", "LOG_ERR",
                                                "LOG_WARNING", "LOG_NOTICE", "LOG_INFO", "LOG_DEBUG"};
            bool ok = false;
            for (const char* k : known) ok = ok || sys == k;
            if (!ok) return fail("unknown syslog level \"" + sys + "\"");
        }
        uint64_t v;
        if (!parse_uint(num, &v) || v < 1 || v > 253) return fail("level value must be 1..253");
        std::string u = upper(name);
        for (Level& l : c_->levels) {
            if (l.name == u) {
                l.value = static_cast<int>(v);
                return 0;
            }
        }
        c_->levels.push_back(Level{u, static_cast<int>(v)});
        return 0;
    }

    int parse_format(const std::string& line)
    {
        std::string name, value, pattern, err;
        if (split_key(line, &name, &value) != 0) return -1;
        if (!is_word(name)) return fail("bad format name \"" + name + "\"");
        for (const Format& f : c_->formats)
            if (f.name == name) return fail("format \"" + name + "\" defined twice");
        if (!parse_quoted(value, &pattern)) return fail("format pattern must be quoted");
        Format f;
        f.name = name;
        if (format_compile(pattern, &f.specs, &err) != 0) return fail(err);
        c_->formats.push_back(f);
        return 0;
    }

    int parse_selector(const std::string& sel, Rule* r)
    {
        size_t dot = sel.find('.');
        if (dot == std::string::npos) return fail("rule selector needs category.level");
        r->category = sel.substr(0, dot);
        std::string lv = sel.substr(dot + 1);
        if (r->category != "*" && r->category != "!" && !is_word(r->category))
            return fail("bad category \"" + r->category + "\"");
        if (lv == "*") {
            r->op = Rule::LevelOp::kAll;
            return 0;
        }
        r->op = Rule::LevelOp::kAtLeast;
        if (!lv.empty() && lv[0] == '=') r->op = Rule::LevelOp::kEqual;
        if (!lv.empty() && lv[0] == '!') r->op = Rule::LevelOp::kNotEqual;
        if (r->op != Rule::LevelOp::kAtLeast) lv.erase(0, 1);
        const Level* l = find_level(*c_, lv);
        if (l == nullptr) return fail("unknown level \"" + lv + "\"");
        r->level = l->value;
        return 0;
    }

    int parse_archive(const std::string& archive, Rule* r)
    {
        if (!valid_board_file(archive)) return fail("archive path must be absolute, without conversions");
        size_t found = std::string::npos;
        for (size_t k = 0; k < archive.size(); ++k) {
            if (archive[k] != '#') continue;
            size_t j = k + 1;
            while (j < archive.size() && isdigit(static_cast<unsigned char>(archive[j]))) ++j;
            if (j < archive.size() && archive[j] == 's') return fail("#s archives are not supported, use #r");
            if (j < archive.size() && archive[j] == 'r') {
                if (found != std::string::npos) return fail("archive path holds #r twice");
                found = k;
                uint64_t w = 0;
                if (j > k + 1 && (!parse_uint(archive.substr(k + 1, j - k - 1), &w) || w > 16))
                    return fail("bad #r width");
                r->archiveWidth = static_cast<int>(w);
                r->archivePrefix = archive.substr(0, k);
                r->archiveSuffix = archive.substr(j + 1);
            }
        }
        if (found == std::string::npos) return fail("archive path must hold #r");
        return 0;
    }

    // "path"[, SIZE[ * COUNT][ ~ "archive"]], -"path", >stdout, >stderr
    int parse_output(const std::string& out, Rule* r)
    {
        if (out == ">stdout" || out == ">stderr") {
            r->output = out == ">stdout" ? Rule::Output::kStdout : Rule::Output::kStderr;
            return 0;
        }
        if (!out.empty() && out[0] == '>') return fail("unsupported output \"" + out + "\"");
        size_t k = 0;
        if (k < out.size() && out[k] == '-') {
            r->sync = true;
            ++k;
        }
        if (k >= out.size() || out[k] != '"') return fail("output must be a quoted file path, >stdout or >stderr");
        size_t close = out.find('"', k + 1);
        if (close == std::string::npos) return fail("unterminated file path");
        r->path = out.substr(k + 1, close - k - 1);
        if (!valid_board_file(r->path)) return fail("file path must be absolute, without conversions");
        std::string rest = trim(out.substr(close + 1));
        if (rest.empty()) return 0;
        if (rest[0] != ',') return fail("unexpected \"" + rest + "\" after the file path");
        rest = trim(rest.substr(1));

        size_t e = rest.find_first_of(" \t*~");
        std::string size = rest.substr(0, e);
        if (!parse_size(size, &r->maxSize)) return fail("bad size \"" + size + "\"");
        rest = e == std::string::npos ? std::string() : trim(rest.substr(e));
        if (!rest.empty() && rest[0] == '*') {
            rest = trim(rest.substr(1));
            e = rest.find_first_of(" \t~");
            uint64_t count;
            if (!parse_uint(rest.substr(0, e), &count) || count > 100000) return fail("bad archive count");
            r->maxCount = static_cast<unsigned>(count);
            rest = e == std::string::npos ? std::string() : trim(rest.substr(e));
        }
        std::string archive = r->path + ".#r";
        if (!rest.empty() && rest[0] == '~') {
            if (!parse_quoted(rest.substr(1), &archive)) return fail("archive path must be quoted");
            rest.clear();
        }
        if (!rest.empty()) return fail("unexpected \"" + rest + "\" in the rotation");
        return parse_archive(archive, r);
    }

    int parse_rule(const std::string& line)
    {
        Rule r;
        r.lineNo = lineNo_;
        size_t sp = line.find_first_of(" \t");
        if (sp == std::string::npos) return fail("rule needs an output");
        if (parse_selector(line.substr(0, sp), &r) != 0) return -1;

        std::string rest = trim(line.substr(sp));
        size_t semi = std::string::npos;
        bool quoted = false;
        for (size_t k = 0; k < rest.size(); ++k) {
            if (rest[k] == '"') quoted = !quoted;
            if (rest[k] == ';' && !quoted) {
                semi = k;
                break;
            }
        }
        std::string fmt = semi == std::string::npos ? std::string() : trim(rest.substr(semi + 1));
        if (parse_output(trim(rest.substr(0, semi)), &r) != 0) return -1;
        r.format = 0;
        if (!fmt.empty()) {
            size_t idx = 0;
            for (size_t k = 1; k < c_->formats.size(); ++k)
                if (c_->formats[k].name == fmt) idx = k;
            if (idx == 0) return fail("unknown format \"" + fmt + "\"");
            r.format = idx;
        }
        c_->rules.push_back(r);
        return 0;
    }

    std::string name_;
    Conf* c_;
    int section_ = kNone;
    int lineNo_ = 0;
};

}  // namespace

int conf_parse(const std::string& text, const std::string& name, Conf* out)
{
    *out = Conf();
    out->levels = {{"DEBUG", 20}, {"INFO", 40}, {"NOTICE", 60}, {"WARN", 80}, {"ERROR", 100}, {"FATAL", 120}};
    Format def;
    std::string err;
    format_compile(kDefaultPattern, &def.specs, &err);
    out->formats.push_back(def);
    Parser p(name, out);
    return p.run(text);
}

const std::string& conf_level_name(const Conf& conf, int value)
{
    static const std::string unknown = "UNKNOWN";
    for (const Level& l : conf.levels)
        if (l.value == value) return l.name;
    return unknown;
}

}  // namespace zlog_lite
