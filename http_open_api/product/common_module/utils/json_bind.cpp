/*
 * Parses request bodies and converts their members to typed values. DecodeRequestData runs
 * ParseJson on the body, looks up "data" with FindMember and copies it out; a JsonBinder over such
 * an object then finds each member and converts it. Parser exceptions are caught here and become a
 * false result with an optional text.
 */
#include "http_open_api/product/common_module/utils/json_bind.h"

#include <strings.h>

namespace util {

namespace {

// Deepest nesting of [ and { outside strings.
int nesting(const std::string& text)
{
    // Only counts and does not validate: {"a":[1,"[["]} gives 2, and unbalanced text is left for
    // the parser to refuse.
    int depth = 0, deepest = 0;
    bool in_str = false, esc = false;
    for (char c : text) {
        if (in_str) {
            // The character after a backslash is passed over, so \" does not end the string.
            if (esc)
                esc = false;
            else if (c == '\\')
                esc = true;
            else if (c == '"')
                in_str = false;
            continue;
        }
        if (c == '"') {
            in_str = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    return deepest;
}

}  // namespace

const nlohmann::json* FindMember(const nlohmann::json& obj, const std::string& name)
{
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(name);
    if (it != obj.end()) return &*it;
    for (auto i = obj.begin(); i != obj.end(); ++i) {
        // The sizes are compared as well because strcasecmp stops at a zero byte, which a JSON key
        // may contain. Keys are visited in sorted order, so "DATA" wins over "Data".
        if (i.key().size() == name.size() && strcasecmp(i.key().c_str(), name.c_str()) == 0) return &i.value();
    }
    return nullptr;
}

bool ParseJson(const std::string& text, nlohmann::json* out, std::string* err)
{
    // Most requests come without a body: the parser's own error, without a throw.
    if (text.empty()) {
        if (err) *err = kEmptyJsonError;
        return false;
    }
    // Checked before the parser builds anything; 128 levels pass and 129 are refused.
    if (nesting(text) > kMaxJsonDepth) {
        if (err) *err = "json nested too deeply";
        return false;
    }
    try {
        *out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (err) *err = e.what();
        return false;
    }
    return true;
}

int DecodeRequestData(const std::string& body, nlohmann::json* data, std::string* err)
{
    nlohmann::json doc;
    if (!ParseJson(body, &doc, err)) return -4;
    if (doc.is_null()) doc = nlohmann::json::object();  // the literal null: no "data"
    if (!doc.is_object()) {
        if (err) *err = "request body is not a json object";
        return -4;
    }
    // Points into doc, which ends with this call, so the value has to be copied out.
    const nlohmann::json* d = FindMember(doc, "data");
    if (!d) {
        *data = nlohmann::json::object();
        return 0;
    }
    if (!d->is_object()) {
        if (err) *err = "request data is not a json object";
        return -4;
    }
    *data = *d;
    return 0;
}

const nlohmann::json* JsonBinder::member(const char* name)
{
    // After one failed conversion no further member is looked up, so later fields stay absent and
    // ok() stays false.
    if (!ok_) return nullptr;
    const nlohmann::json* v = FindMember(obj_, name);
    if (!v || v->is_null()) return nullptr;
    return v;
}

bool JsonBinder::Convert(const nlohmann::json& v, std::string* out)
{
    // Nothing is converted between types: the number 5 does not fit a text field.
    if (!v.is_string()) return false;
    *out = v.get<std::string>();
    return true;
}

bool JsonBinder::Convert(const nlohmann::json& v, bool* out)
{
    // The numbers 0 and 1 are refused too.
    if (!v.is_boolean()) return false;
    *out = v.get<bool>();
    return true;
}

bool JsonBinder::Convert(const nlohmann::json& v, double* out)
{
    // Integers fit as well, though above 2^53 they may lose precision.
    if (!v.is_number()) return false;
    *out = v.get<double>();
    return true;
}

bool JsonBinder::Convert(const nlohmann::json& v, nlohmann::json* out)
{
    *out = v;
    // Takes a value of any type; Opt drops a null member earlier, but a null array element does
    // arrive here.
    return true;
}

}  // namespace util
