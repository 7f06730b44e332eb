// Conversion patterns of zlog formats: compiling and rendering records.
#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/zlog/zlog_conf.h"

namespace zlog_lite {

namespace {

// Joins neighbouring literal characters into one spec; a new kLiteral spec starts when the list is
// empty or its last entry is a conversion. "ab%%c" thus ends up as the single literal "ab%c".
void add_literal(std::vector<FormatSpec>* out, char c)
{
    if (out->empty() || out->back().kind != FormatSpec::kLiteral) out->push_back(FormatSpec{});
    out->back().text.push_back(c);
}

// Reads decimal digits from *i and leaves *i on the first character that is not one, where
// format_compile goes on. Without digits the result is 0, which minWidth takes as no padding.
int read_number(const std::string& p, size_t* i)
{
    int n = 0;
    while (*i < p.size() && isdigit(static_cast<unsigned char>(p[*i]))) {
        // Digits past the cap are consumed but ignored, so a long number cannot overflow int:
        // "1234567" reads as 123456.
        if (n < 100000) n = n * 10 + (p[*i] - '0');
        ++*i;
    }
    return n;
}

// Cuts to maxWidth first and pads to minWidth afterwards: with "%-5.3m" the message "abcdef"
// becomes "abc" and two spaces. Both widths count bytes, not characters.
void put_field(const FormatSpec& s, const char* data, size_t len, std::string* out)
{
    if (s.maxWidth >= 0 && len > static_cast<size_t>(s.maxWidth)) len = static_cast<size_t>(s.maxWidth);
    // The comparison has to come first: s.minWidth - len is computed as size_t and would wrap to a
    // huge pad for a longer field.
    size_t pad = s.minWidth > 0 && len < static_cast<size_t>(s.minWidth) ? s.minWidth - len : 0;
    if (!s.left) out->append(pad, ' ');
    out->append(data, len);
    if (s.left) out->append(pad, ' ');
}

void put_field(const FormatSpec& s, const std::string& v, std::string* out)
{
    put_field(s, v.data(), v.size(), out);
}

}  // namespace

// Walks the pattern once, with i on the next unread character. A conversion is read in fixed
// order: '%', optional '-', minimum width, optional '.' with maximum width, letter. On failure
// *out keeps the specs compiled so far, so go by the return value.
int format_compile(const std::string& p, std::vector<FormatSpec>* out, std::string* err)
{
    out->clear();
    for (size_t i = 0; i < p.size();) {
        if (p[i] != '%') {
            add_literal(out, p[i++]);
            continue;
        }
        size_t start = i++;
        FormatSpec s;
        if (i < p.size() && p[i] == '-') {
            s.left = true;
            ++i;
        }
        s.minWidth = read_number(p, &i);
        if (i < p.size() && p[i] == '.') {
            ++i;
            // A digit is required because read_number returns 0 for none, and a maxWidth of 0 is a
            // real limit: "%.0m" is valid and renders nothing.
            if (i >= p.size() || !isdigit(static_cast<unsigned char>(p[i]))) {
                *err = "bad width in \"" + p.substr(start) + "\"";
                return -1;
            }
            s.maxWidth = read_number(p, &i);
        }
        // Catches "%", "%-" and "%5" at the end of the pattern before p[i] is read.
        if (i >= p.size()) {
            *err = "pattern ends inside a conversion";
            return -1;
        }
        char c = p[i++];
        switch (c) {
        case 'd':
            s.kind = FormatSpec::kDate;
            s.text = "%F %T";
            if (i < p.size() && p[i] == '(') {
                // The first ')' ends the date pattern, so the strftime text cannot contain one.
                // "%d(%H:%M)" stores "%H:%M", while an empty "%d()" keeps the default set above.
                size_t close = p.find(')', i + 1);
                if (close == std::string::npos) {
                    *err = "%d( without )";
                    return -1;
                }
                if (close > i + 1) s.text = p.substr(i + 1, close - i - 1);
                i = close + 1;
            }
            break;
        case 'm':
            if (i < p.size() && p[i] == 's') {
                s.kind = FormatSpec::kMilli;
                ++i;
            } else {
                s.kind = FormatSpec::kMessage;
            }
            break;
        case 'u':
            if (i >= p.size() || p[i] != 's') {
                *err = "unknown conversion %u";
                return -1;
            }
            s.kind = FormatSpec::kMicro;
            ++i;
            break;
        case 'n':
            s.kind = FormatSpec::kNewline;
            break;
        case 'V':
            s.kind = FormatSpec::kLevelUpper;
            break;
        case 'v':
            s.kind = FormatSpec::kLevelLower;
            break;
        case 'c':
            s.kind = FormatSpec::kCategory;
            break;
        case 'F':
            s.kind = FormatSpec::kFile;
            break;
        case 'f':
            s.kind = FormatSpec::kFileBase;
            break;
        case 'U':
            s.kind = FormatSpec::kFunc;
            break;
        case 'L':
            s.kind = FormatSpec::kLine;
            break;
        case 'p':
            s.kind = FormatSpec::kPid;
            break;
        case 't':
            s.kind = FormatSpec::kThreadHex;
            break;
        case 'T':
            s.kind = FormatSpec::kThreadLong;
            break;
        case 'H':
            s.kind = FormatSpec::kHost;
            break;
        case '%':
            add_literal(out, '%');
            // Goes on with the for loop and skips the push_back below, since the '%' has already
            // joined a literal. Widths parsed before it are dropped.
            continue;
        default:
            *err = std::string("unknown conversion %") + c;
            return -1;
        }
        out->push_back(s);
    }
    return 0;
}

// Appends in spec order and leaves what *out already holds. ev.levelName and ev.category are
// dereferenced, so they must be set when the format uses %V, %v or %c. tmp can serve one spec
// after another because put_field copies it out at once.
void format_render(const std::vector<FormatSpec>& specs, const Event& ev, std::string* out)
{
    char tmp[256];
    for (const FormatSpec& s : specs) {
        switch (s.kind) {
        case FormatSpec::kLiteral:
            out->append(s.text);
            break;
        case FormatSpec::kDate: {
            struct tm tm;
            time_t t = ev.tv.tv_sec;
            localtime_r(&t, &tm);
            // strftime returns 0 when the text does not fit in tmp, which leaves the field empty
            // apart from its padding.
            size_t n = strftime(tmp, sizeof tmp, s.text.c_str(), &tm);
            put_field(s, tmp, n, out);
            break;
        }
        case FormatSpec::kMilli: {
            // The division truncates: 7999 microseconds give "007" here and "007999" with %us.
            int n = snprintf(tmp, sizeof tmp, "%03ld", static_cast<long>(ev.tv.tv_usec / 1000));
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kMicro: {
            int n = snprintf(tmp, sizeof tmp, "%06ld", static_cast<long>(ev.tv.tv_usec));
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kMessage:
            put_field(s, ev.msg, ev.msgLen, out);
            break;
        case FormatSpec::kNewline:
            out->push_back('\n');
            break;
        case FormatSpec::kLevelUpper:
            put_field(s, *ev.levelName, out);
            break;
        case FormatSpec::kLevelLower: {
            // Works on a copy because the event points to a const string that the caller still
            // owns.
            std::string v = *ev.levelName;
            for (char& ch : v) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            put_field(s, v, out);
            break;
        }
        case FormatSpec::kCategory:
            put_field(s, *ev.category, out);
            break;
        case FormatSpec::kFile:
            put_field(s, ev.file, ev.fileLen, out);
            break;
        case FormatSpec::kFileBase: {
            // Ends up just past the last '/': "a/b/c.cpp" gives 4 and renders "c.cpp", and a name
            // without a slash stays whole.
            size_t base = 0;
            for (size_t k = 0; k < ev.fileLen; ++k)
                if (ev.file[k] == '/') base = k + 1;
            put_field(s, ev.file + base, ev.fileLen - base, out);
            break;
        }
        case FormatSpec::kFunc:
            put_field(s, ev.func, ev.funcLen, out);
            break;
        case FormatSpec::kLine: {
            int n = snprintf(tmp, sizeof tmp, "%ld", ev.line);
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kPid: {
            int n = snprintf(tmp, sizeof tmp, "%ld", static_cast<long>(getpid()));
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kThreadHex: {
            // The cast to unsigned int can drop the upper bits of the thread id, so %t may show
            // less of it than %T.
            int n = snprintf(tmp, sizeof tmp, "0x%x", static_cast<unsigned int>(pthread_self()));
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kThreadLong: {
            int n = snprintf(tmp, sizeof tmp, "%lu", static_cast<unsigned long>(pthread_self()));
            put_field(s, tmp, static_cast<size_t>(n), out);
            break;
        }
        case FormatSpec::kHost: {
            // One byte is held back and set by hand because gethostname may leave a truncated name
            // without a terminator. On failure the name is empty.
            if (gethostname(tmp, sizeof tmp - 1) != 0) tmp[0] = '\0';
            tmp[sizeof tmp - 1] = '\0';
            put_field(s, std::string(tmp), out);
            break;
        }
        }
    }
}

}  // namespace zlog_lite
