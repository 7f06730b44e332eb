/*
 * Parses one request into a process-wide list of fields and answers lookups from it. cgiFormLoad
 * and cgiFormLoadProcess differ only in where the variables and the body come from; both end in
 * load, which checks the declared length, lets cgicc parse and copies the fields out. The getters
 * search that copy, so a load has to come first: before it, or after a refusal, fields read as not
 * found.
 */
#include "web/cgi/common/cgic.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <cgicc/CgiInput.h>
#include <cgicc/Cgicc.h>

FILE* cgiOut = stdout;

namespace {

// The fields in the order of the request; a value is a C text (up to its NUL).
std::vector<std::pair<std::string, std::string>> g_form;
// Why the last request was refused ("" when it was parsed).
std::string g_loadError;

// Feeds cgicc the variables and the body it asks for.
class RequestInput : public cgicc::CgiInput {
   public:
    // Keeps references to env and body, so both must outlive the object. A null body selects the
    // stream instead.
    RequestInput(const std::function<std::string(const char*)>& env, const std::string* body, FILE* in)
        : env_(env), body_(body), in_(in)
    {
    }
    size_t read(char* data, size_t length) override
    {
        size_t n;
        if (body_ == nullptr) {
            n = std::fread(data, 1, length, in_);
        } else {
            // Clamps to what is left: with 10 bytes held and 6 already given out, a request for 8
            // copies 4 and counts as short.
            n = std::min(length, body_->size() - pos_);
            std::memcpy(data, body_->data() + pos_, n);
            pos_ += n;
        }
        // Never reset, so load can still tell after an exception that the body ended early.
        if (n < length) shortRead_ = true;
        return n;
    }
    std::string getenv(const char* varName) override { return env_(varName); }
    bool shortRead() const { return shortRead_; }

   private:
    const std::function<std::string(const char*)>& env_;
    const std::string* body_;
    FILE* in_;
    size_t pos_ = 0;
    bool shortRead_ = false;
};

bool method_is_post(const std::string& method)
{
    return strcasecmp(method.c_str(), "post") == 0 || strcasecmp(method.c_str(), "put") == 0;
}

// cgicc sizes its body buffer by CONTENT_LENGTH: only plain decimal lengths
// up to the limit are let through. "" when the length is usable.
const char* content_length_error(const std::string& text)
{
    // An absent length passes here; load then reads it as 0 and treats the body as empty.
    if (text.empty()) return "";
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return "CONTENT_LENGTH is not a byte count";
    }
    // The digit count is tested first, so atol sees at most 99999999 and cannot overflow.
    // "1048576" passes, "1048577" is refused.
    if (text.size() > 8 || std::atol(text.c_str()) > CGI_MAX_CONTENT_LENGTH) return "body over 1048576 bytes";
    return "";
}

// Drops whatever was gathered, so a refused request leaves no fields behind, and hands back the -1
// that load returns.
int refuse(const std::string& why)
{
    g_form.clear();
    g_loadError = why;
    return -1;
}

int load(const std::function<std::string(const char*)>& env, const std::string* body, FILE* in)
{
    // Cleared before any early return, so fields or an error of an earlier request cannot show
    // through.
    g_form.clear();
    g_loadError.clear();
    if (method_is_post(env("REQUEST_METHOD"))) {
        const std::string length = env("CONTENT_LENGTH");
        const char* lengthError = content_length_error(length);
        if (lengthError[0] != '\0') return refuse(lengthError);
        // An empty body: nothing to parse (cgicc would index an empty buffer).
        if (std::atol(length.c_str()) == 0) return 0;
    }
    RequestInput input(env, body, in);
    try {
        cgicc::Cgicc cgi(&input);
        for (const cgicc::FormEntry& e : cgi.getElements()) {
            g_form.emplace_back(e.getName(), std::string(e.getValue().c_str()));
        }
    } catch (const std::exception& e) {
        // After a short read the missing bytes are given as the reason, whatever the parser's
        // message says.
        return refuse(input.shortRead() ? std::string("body shorter than CONTENT_LENGTH")
                                        : std::string("form not readable: ") + e.what());
    }
    return 0;
}

// The pointer leads into g_form and holds only until the next load. A null name counts as a
// missing field.
const std::string* find_first(const char* name)
{
    if (name == nullptr) return nullptr;
    for (const auto& f : g_form) {
        if (f.first == name) return &f.second;
    }
    return nullptr;
}

}  // namespace

int cgiFormLoad(const std::function<std::string(const char*)>& env, const std::string& body)
{
    return load(env, &body, nullptr);
}

int cgiFormLoadProcess()
{
    std::function<std::string(const char*)> env = [](const char* name) {
        // An unset variable becomes an empty text, because a std::string must not be built from a
        // null pointer.
        const char* v = ::getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    return load(env, nullptr, stdin);
}

const char* cgiFormLoadError()
{
    return g_loadError.c_str();
}

size_t cgiFormFieldCount()
{
    return g_form.size();
}

cgiFormResultType cgiFormStringNoNewlines(const char* name, char* result, int max)
{
    // Without room for the terminator nothing is written to result.
    if (result == nullptr || max <= 0) return cgiFormTruncated;
    const std::string* value = find_first(name);
    if (value == nullptr) {
        result[0] = '\0';
        return cgiFormNotFound;
    }
    const size_t avail = static_cast<size_t>(max) - 1;
    size_t len = 0;
    bool truncated = false;
    for (char ch : *value) {
        // Line breaks are skipped before the room check, so they never cause truncation: with max
        // 4, "abc\r\n" gives "abc" and Success, while "abcd" gives "abc" and Truncated.
        if (ch == '\r' || ch == '\n') continue;
        if (len >= avail) {
            truncated = true;
            break;
        }
        result[len++] = ch;
    }
    result[len] = '\0';
    if (truncated) return cgiFormTruncated;
    return len == 0 ? cgiFormEmpty : cgiFormSuccess;
}

cgiFormResultType cgiFormInteger(const char* name, int* result, int defaultV)
{
    const std::string* value = find_first(name);
    if (value == nullptr || value->empty()) {
        *result = defaultV;
        return value == nullptr ? cgiFormNotFound : cgiFormEmpty;
    }
    const char* p = value->c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // A value of blanks only ends here as a bad type, not as empty.
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+') {
        *result = defaultV;
        return cgiFormBadType;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        // Clamping after each digit keeps v small enough for the next multiplication. The limit is
        // one above INT_MAX so that "-2147483648" comes out exact; a positive value is cut to
        // INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    *result = static_cast<int>(v);
    return cgiFormSuccess;
}

cgiFormResultType cgiFormCheckboxSingle(const char* name)
{
    // Browsers leave an unticked box out of the request, so absence is the off state.
    return find_first(name) != nullptr ? cgiFormSuccess : cgiFormNotFound;
}

cgiFormResultType cgiFormSelectSingle(const char* name, const char* const* choicesText, int choicesTotal, int* result,
                                      int defaultV)
{
    const std::string* value = find_first(name);
    if (value == nullptr) {
        *result = defaultV;
        return cgiFormNotFound;
    }
    for (int i = 0; i < choicesTotal; ++i) {
        // Null entries are skipped but still count towards the index.
        if (choicesText[i] != nullptr && *value == choicesText[i]) {
            *result = i;
            return cgiFormSuccess;
        }
    }
    *result = defaultV;
    return cgiFormNoSuchChoice;
}

cgiFormResultType cgiFormRadio(const char* name, const char* const* valuesText, int valuesTotal, int* result,
                               int defaultV)
{
    return cgiFormSelectSingle(name, valuesText, valuesTotal, result, defaultV);
}

void cgiHeaderContentType(const char* mimeType)
{
    std::fprintf(cgiOut, "Content-type: %s\r\n\r\n", mimeType != nullptr ? mimeType : "text/plain");
}
