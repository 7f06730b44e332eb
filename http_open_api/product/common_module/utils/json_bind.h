// Decoding of request bodies {"data": {...}} into records: member names match
// exactly first, then without regard to letter case; unknown members are
// ignored; an absent or null member leaves the field absent; a member of the
// wrong JSON type fails the whole decode.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace util {

// Deepest nesting of arrays and objects a request may hold.
constexpr int kMaxJsonDepth = 128;

// The member name of obj (an object): exact, else the first that matches
// without regard to letter case; nullptr when there is none.
const nlohmann::json* FindMember(const nlohmann::json& obj, const std::string& name);

// The parser's error text for an empty text.
constexpr char kEmptyJsonError[] =
    "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
    "unexpected end of input; expected '[', '{', or a literal";

// Parses text as JSON no deeper than kMaxJsonDepth. False on any error.
bool ParseJson(const std::string& text, nlohmann::json* out, std::string* err = nullptr);

// The body's "data" into data: 0, or -4 when the body is not one JSON object
// (or the literal null), or "data" is null or not an object. A body without
// "data" gives an empty object (every field absent).
int DecodeRequestData(const std::string& body, nlohmann::json* data, std::string* err = nullptr);

class JsonBinder {
   public:
    // obj must be an object; anything else makes the binder fail.
    explicit JsonBinder(const nlohmann::json& obj) : obj_(obj), ok_(obj.is_object()) {}

    template <class T>
    JsonBinder& Opt(const char* name, std::optional<T>* out)
    {
        const nlohmann::json* v = member(name);
        if (!v) return *this;
        T value{};
        if (!Convert(*v, &value))
            ok_ = false;
        else
            *out = value;
        return *this;
    }

    bool ok() const { return ok_; }

    // One JSON value into a field of type T; false when the type does not fit.
    static bool Convert(const nlohmann::json& v, std::string* out);
    static bool Convert(const nlohmann::json& v, bool* out);
    static bool Convert(const nlohmann::json& v, double* out);
    static bool Convert(const nlohmann::json& v, nlohmann::json* out);
    template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
    static bool Convert(const nlohmann::json& v, T* out)
    {
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            *out = static_cast<T>(u);
            return true;
        }
        if (v.is_number_integer()) {
            int64_t i = v.get<int64_t>();
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min())) return false;
            if (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            *out = static_cast<T>(i);
            return true;
        }
        return false;
    }
    template <class T>
    static bool Convert(const nlohmann::json& v, std::vector<T>* out)
    {
        if (!v.is_array()) return false;
        out->clear();
        for (const auto& e : v) {
            T item{};
            if (!Convert(e, &item)) return false;
            out->push_back(item);
        }
        return true;
    }

   private:
    // The member, or nullptr when absent or null.
    const nlohmann::json* member(const char* name);

    const nlohmann::json& obj_;
    bool ok_;
};

}  // namespace util
