// "/v3/controller/commands": the body's "data", whatever it holds, re-encoded
// and handed to the main program as one message.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "http_open_api/openAPI_module/api/controller_routes.h"
#include "http_open_api/openAPI_module/manager/registry.h"
#include "http_open_api/product/common_module/utils/json_bind.h"
#include "http_open_api/product/common_module/utils/types.h"

namespace api {

namespace {

// Shortest decimal digits and exponent that read back as d (d > 0):
// d = 0.DIGITS * 10^exp10.
void shortest(double d, std::string* digits, int* exp10)
{
    // The longest text, one digit, a point, 17 decimals and an exponent like e-308, takes 24
    // characters and the terminator.
    char buf[40];
    // Trying precisions upwards makes the first match the shortest. 17 significant digits suffice
    // for any double, so the loop finds a match by precision 16.
    for (int prec = 0; prec <= 17; prec++) {
        snprintf(buf, sizeof buf, "%.*e", prec, d);
        if (strtod(buf, nullptr) == d) break;
    }
    // buf: D[.DDD]e[+-]XX
    std::string s(buf);
    size_t e = s.find('e');
    digits->clear();
    for (size_t i = 0; i < e; i++)
        if (s[i] != '.') *digits += s[i];
    while (digits->size() > 1 && digits->back() == '0') digits->pop_back();
    *exp10 = atoi(s.c_str() + e + 1) + 1;
}

std::string number(double d)
{
    // Zero is handled apart because shortest needs a positive value; signbit is used since -0.0 <
    // 0 is false.
    if (d == 0) return std::signbit(d) ? "-0" : "0";
    std::string out = d < 0 ? "-" : "";
    double a = std::fabs(d);
    std::string digits;
    int exp10;
    shortest(a, &digits, &exp10);
    const int n = static_cast<int>(digits.size());
    if (a < 1e-6 || a >= 1e21) {
        // d.ddde±x, at least one exponent digit.
        out += digits[0];
        // For 1.5e-7 the digits are "15" and exp10 is -6, so x is -7 and the result is 1.5e-7.
        if (n > 1) out += "." + digits.substr(1);
        int x = exp10 - 1;
        out += x < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(x));
        return out;
    }
    // 0.05 has digits "5" and exp10 -1, which puts one zero after the point.
    if (exp10 <= 0) return out + "0." + std::string(static_cast<size_t>(-exp10), '0') + digits;
    // 1200 has digits "12" and exp10 4, so two zeros are appended. 12.5, with "125" and 2, is
    // split by the last return instead.
    if (exp10 >= n) return out + digits + std::string(static_cast<size_t>(exp10 - n), '0');
    return out + digits.substr(0, static_cast<size_t>(exp10)) + "." + digits.substr(static_cast<size_t>(exp10));
}

std::string text(const std::string& s)
{
    // The replace handler turns invalid UTF-8 into the replacement character, where the default
    // would throw.
    return types::HtmlSafeJson(nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void encode(const nlohmann::json& v, std::string* out)
{
    switch (v.type()) {
    case nlohmann::json::value_t::object: {
        // nlohmann::json keeps object members sorted by key bytes.
        *out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) *out += ',';
            first = false;
            *out += text(it.key()) + ':';
            encode(it.value(), out);
        }
        *out += '}';
        break;
    }
    case nlohmann::json::value_t::array: {
        *out += '[';
        for (size_t i = 0; i < v.size(); i++) {
            if (i) *out += ',';
            encode(v[i], out);
        }
        *out += ']';
        break;
    }
    case nlohmann::json::value_t::string:
        *out += text(v.get<std::string>());
        break;
    case nlohmann::json::value_t::boolean:
        *out += v.get<bool>() ? "true" : "false";
        break;
    // All three number kinds pass through double, so 1 and 1.0 both give 1, and integers above
    // 2^53 are rounded: 9007199254740993 becomes 9007199254740992.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        *out += number(v.get<double>());
        break;
    default:
        *out += "null";
    }
}

}  // namespace

std::string CanonicalJson(const nlohmann::json& value)
{
    std::string out;
    encode(value, &out);
    return out;
}

void v3ConmmandsCtrlController(Context& ctx)
{
    nlohmann::json doc;
    std::string err;
    // A body of null is accepted like an object without "data"; arrays, texts and numbers are
    // refused. The message is built here only for those, as the parser reports its own errors.
    if (!util::ParseJson(ctx.req.body, &doc, &err) || !(doc.is_object() || doc.is_null())) {
        if (err.empty()) err = "json: cannot unmarshal " + std::string(doc.type_name()) + " into map";
        printf("could not unmarshal json: %s\n", err.c_str());
        ctx.Reply(-4);
        return;
    }
    // Default-constructed as null, so a missing "data" is sent on as the text null.
    nlohmann::json data;
    if (doc.is_object()) {
        auto it = doc.find("data");
        if (it != doc.end()) data = *it;
    }
    std::string raw = CanonicalJson(data);
    printf("V3 Raw Send To Vtxx Data: %s\n", raw.c_str());
    int64_t code = -1;
    if (manager::IController* c = manager::GetSrvController()) code = c->V3CommandsCtrl(raw);
    ctx.Reply(code);
}

}  // namespace api
